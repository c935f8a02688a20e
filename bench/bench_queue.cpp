// A queue of videos through the real windows, from the click on Download to
// its summary; the benchmark driver (queue-bench) runs it against yt-dlp -x
// on the same streams. Prints one line:
//   queue <seconds> <peak KiB> <resident KiB after each saved video ...>
//   bench_queue <count>
// The program's own folder must hold ytdl/youtube-dl (naming the stream) and
// ffmpeg/ffmpeg; http_proxy must lead the watch pages to the fake service.
#include "app/CompositionRoot.h"
#include "core/job/DownloadQueue.h"
#include "core/update/UpdateCheck.h"
#include "gui/MainWindow.h"
#include "gui/MessageBox.h"
#include "gui/QuarrivaleApplication.h"
#include "WindowControls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    UpdateCheckTimings().dailyCheckDelayMs = 24 * 60 * 60 * 1000;
    QString summary;
    SetMessageBoxInterceptor([&](const QString &text, const QString &, MessageIcon) {
        summary = text;
        application.quit();
    });
    SetQuestionInterceptor([](const QString &, const QStringList &answers) { return int(answers.size() - 1); });

    CompositionRoot windows;
    const testsupport::MainWindowControls ui(&windows.Main());
    QStringList links;
    for (int i = 1; i <= count; ++i)
        links << QStringLiteral("www.youtube.com/watch?v=bench%1").arg(i, 2, 10, QLatin1Char('0'));
    ui.edURL->setText(links.join(QLatin1Char('\n')));

    QList<long> resident;
    QSet<qsizetype> saved;
    const DownloadQueue &queue = windows.Main().Queue();
    QObject::connect(&queue, &DownloadQueue::RowChanged, [&](qsizetype row) {
        if (queue.Entries().value(row).state == QueueState::Saved && !saved.contains(row)) {
            saved.insert(row);
            resident << ResidentKiB();
        }
    });
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        clock.start();
        ui.btnDownload->click();
    });
    application.exec();
    const double seconds = clock.elapsed() / 1000.0;
    if (saved.size() != count) {
        std::fprintf(stderr, "saved %lld of %d: %s\n", static_cast<long long>(saved.size()), count, qPrintable(summary));
        return 1;
    }
    std::printf("queue %.3f %ld", seconds, PeakKiB());
    for (const long kib : resident)
        std::printf(" %ld", kib);
    std::printf("\n");
    return 0;
}
