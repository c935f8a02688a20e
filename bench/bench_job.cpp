// Times the whole download job, from the click on Download to its end, against
// the same work done by hand (curl, then FFmpeg with the same arguments), and
// reports the longest time the window's event loop was held during the job and
// the peak memory.
//   bench_job <stream address> <scratch folder>
// The program's own folder must hold ytdl/youtube-dl (naming the stream) and
// ffmpeg/ffmpeg; http_proxy must lead the watch page to the fake service.
#include "WindowControls.h"
#include "app/CompositionRoot.h"
#include "core/EncoderCommandLine.h"
#include "gui/MessageBox.h"
#include "core/OutputProfiles.h"
#include "gui/QuarrivaleApplication.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include "BenchTools.h"

#include <cstdio>

namespace {
using bench::PeakKiB;
using bench::RunTool;

// The longest pause between two turns of the event loop.
class LoopWatch : public QObject {
public:
    explicit LoopWatch(QLabel *progressLabel)
    {
        connect(&timer_, &QTimer::timeout, this, [this, progressLabel] {
            const qint64 gap = sinceLastTurn_.restart();
            if (gap > longestMs_) {
                longestMs_ = gap;
                endedAtMs_ = sinceStart_.elapsed();
                phase_ = progressLabel->isVisible() ? progressLabel->text() : QStringLiteral("(no progress shown)");
            }
        });
        timer_.setTimerType(Qt::PreciseTimer);
    }
    void Start()
    {
        sinceLastTurn_.start();
        sinceStart_.start();
        timer_.start(1);
    }
    qint64 Stop()
    {
        timer_.stop();
        if (sinceLastTurn_.elapsed() > longestMs_) {
            longestMs_ = sinceLastTurn_.elapsed();
            endedAtMs_ = sinceStart_.elapsed();
            phase_ = QStringLiteral("(the job's last steps, after its last turn of the loop)");
        }
        return longestMs_;
    }

    // What the progress label said when the longest pause ended.
    QString Phase() const { return QStringLiteral("%1 ms after the click, progress \"%2\"").arg(endedAtMs_).arg(phase_); }

private:
    QTimer timer_;
    QString phase_;
    QElapsedTimer sinceLastTurn_;
    QElapsedTimer sinceStart_;
    qint64 endedAtMs_ = 0;
    qint64 longestMs_ = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_job <stream address> <scratch folder>\n");
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    const QString scratch = QString::fromLocal8Bit(argv[2]);
    const QString outputFolder = scratch + QStringLiteral("/out/");
    QDir().mkpath(outputFolder);

    QStringList messages;
    SetMessageBoxInterceptor([&messages](const QString &text, const QString &, MessageIcon) { messages << text; });

    CompositionRoot windows;
    // The sound would only add its own length.
    testsupport::SettingsDialogControls(&windows.Settings()).CheckBox1->setChecked(false);
    const testsupport::MainWindowControls controls(&windows.Main());
    controls.edURL->setText(QStringLiteral("www.youtube.com/watch?v=bench"));
    controls.edOutputDir->setText(outputFolder);

    LoopWatch watch(controls.stProgressInfo);
    QElapsedTimer clock;
    watch.Start();
    clock.start();
    windows.Main().btnDownloadClick();
    const double job = clock.elapsed() / 1000.0;
    const qint64 longestBlockMs = watch.Stop();
    const long peak = PeakKiB(RUSAGE_SELF);
    const QStringList results = QDir(outputFolder).entryList(QDir::Files);
    for (const QString &message : messages)
        std::printf("job message: %s\n", qPrintable(message));
    if (results.isEmpty())
        std::printf("job left no result\n");

    const QString handStream = scratch + QStringLiteral("/hand.flv");
    const QString handResult = scratch + QStringLiteral("/hand.mp3");
    const double fetch = RunTool(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), handStream, address});
    const double convert = RunTool(QStringLiteral("ffmpeg"),
                                   SplitCommandLine(EncoderArgumentsFor(DefaultProfileIndex, 0, handStream, handResult)));
    const double hand = fetch + convert;

    std::printf("%-28s %9s\n", "", "seconds");
    std::printf("%-28s %9.2f\n", "job, click to end", job);
    std::printf("%-28s %9.2f  (curl %.2f + ffmpeg %.2f)\n", "by hand", hand, fetch, convert);
    std::printf("job overhead:       %+.2f s (target <= +2.5 s)  %s\n", job - hand, job - hand <= 2.5 ? "met" : "MISSED");
    std::printf("longest loop block: %lld ms (target <= 50 ms)  %s, ending %s\n",
                static_cast<long long>(longestBlockMs), longestBlockMs <= 50 ? "met" : "MISSED",
                qPrintable(watch.Phase()));
    std::printf("peak memory:        %.1f MiB (target < 64 MiB)  %s\n", peak / 1024.0, peak < 64 * 1024 ? "met" : "MISSED");
    return results.isEmpty() ? 1 : 0;
}
