// One transfer with StreamTransfer, its progress shown on the main window's own
// bar and label, as in a job; the benchmark driver times it as a process.
//   bench_transfer <address> <target file>
#include "app/CompositionRoot.h"
#include "core/net/StreamTransfer.h"
#include "core/update/UpdateCheck.h"
#include "gui/BarProgress.h"
#include "gui/MainWindow.h"
#include "gui/QuarrivaleApplication.h"
#include "WindowControls.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_transfer <address> <target file>\n");
        return 2;
    }
    // The daily update check stays out of the measurement.
    UpdateCheckTimings().dailyCheckDelayMs = 24 * 3600 * 1000;
    CompositionRoot windows;
    windows.Main().show();
    QTest::qWaitForWindowExposed(&windows.Main());
    const testsupport::MainWindowControls controls(&windows.Main());
    // As the job leaves them before the transfer.
    controls.ProgressBar1->setValue(0);
    controls.ProgressBar1->setMaximum(0);
    controls.stProgressInfo->clear();
    controls.stProgressInfo->show();
    BarProgress progress(controls.ProgressBar1, controls.stProgressInfo);
    // The transfer's own time and CPU, without the program's start-up: in the
    // program the window is already there when a transfer starts.
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    StreamTransfer transfer(progress);
    TransferOutcome outcome = TransferOutcome::Failed;
    QObject::connect(&transfer, &StreamTransfer::Finished, [&outcome](TransferOutcome ended) {
        outcome = ended;
        QCoreApplication::quit();
    });
    transfer.Start(QString::fromLocal8Bit(argv[1]) + QStringLiteral("\n"), QString::fromLocal8Bit(argv[2]));
    QCoreApplication::exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (outcome != TransferOutcome::Complete) {
        std::fprintf(stderr, "the transfer did not fetch the whole stream\n");
        return 1;
    }
    std::printf("transfer %.6f %.6f\n", seconds, cpuSeconds() - cpuBefore);
    return 0;
}
