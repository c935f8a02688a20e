// Times DownloadFile against curl and yt-dlp fetching the same address, in one
// run, and reports each time, peak memory and the ratios.
//   bench_transfer <address> <size in bytes> <scratch folder>
#include "core/HttpDownload.h"
#include "gui/ProgressDisplay.h"
#include "core/JobControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>

#include "BenchTools.h"

#include <cstdio>

namespace {
using bench::PeakKiB;
using bench::RunTool;


} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_transfer <address> <size> <scratch folder>\n");
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    const double size = QString::fromLocal8Bit(argv[2]).toDouble();
    const QString scratch = QString::fromLocal8Bit(argv[3]);

    QProgressBar bar;
    QLabel label(&bar);
    bar.setRange(0, 0);
    bar.setValue(0);
    QElapsedTimer clock;
    clock.start();
    BarProgress progress(&bar, &label);
    JobControl job;
    const bool done = DownloadFile(address + QStringLiteral("\n"), scratch + QStringLiteral("/ours.flv"), progress, job)
        == TransferOutcome::Complete;
    const double ours = clock.elapsed() / 1000.0;
    const long oursPeak = PeakKiB(RUSAGE_SELF);
    if (!done || QFileInfo(scratch + QStringLiteral("/ours.flv")).size() != qint64(size)) {
        std::fprintf(stderr, "DownloadFile did not fetch the whole stream\n");
        return 1;
    }

    const double curl = RunTool(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"),
                                                         scratch + QStringLiteral("/curl.bin"), address});
    const long curlPeak = PeakKiB(RUSAGE_CHILDREN);
    const double ytdlp = RunTool(QStringLiteral("yt-dlp"), {QStringLiteral("-q"), QStringLiteral("--no-part"),
                                                            QStringLiteral("-o"), scratch + QStringLiteral("/ytdlp.bin"),
                                                            address});
    const long ytdlpPeak = PeakKiB(RUSAGE_CHILDREN);

    const double mib = size / (1024.0 * 1024.0);
    std::printf("%-14s %9s %10s %12s\n", "fetcher", "seconds", "MiB/s", "peak RSS MiB");
    std::printf("%-14s %9.2f %10.1f %12.1f\n", "DownloadFile", ours, mib / ours, oursPeak / 1024.0);
    std::printf("%-14s %9.2f %10.1f %12.1f\n", "curl", curl, mib / curl, curlPeak / 1024.0);
    std::printf("%-14s %9.2f %10.1f %12.1f  (largest child so far)\n", "yt-dlp", ytdlp, mib / ytdlp, ytdlpPeak / 1024.0);
    const double versusCurl = curl / ours, versusYtdlp = ytdlp / ours;
    std::printf("throughput vs curl:   %.2f (target >= 0.6)  %s\n", versusCurl, versusCurl >= 0.6 ? "met" : "MISSED");
    std::printf("throughput vs yt-dlp: %.2f (target >= 1.5)  %s\n", versusYtdlp, versusYtdlp >= 1.5 ? "met" : "MISSED");
    std::printf("peak memory:          %.1f MiB (target < 64 MiB for 1 GiB)  %s\n", oursPeak / 1024.0,
                oursPeak < 64 * 1024 ? "met" : "MISSED");
    return 0;
}
