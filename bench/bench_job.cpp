// One whole download job, from the click on Download to its end, in the real
// windows; the benchmark driver (job-bench) runs it against the same work by
// hand and against yt-dlp. Prints one line:
//   job <seconds> <FFmpeg exit to job end, ms> <longest event-loop block, ms>
//       <window thread CPU while FFmpeg ran, % of a core> <peak KiB>
//   bench_job <scratch folder> [<profile label> [always-encode]]
// The program's own folder must hold ytdl/youtube-dl (naming the streams),
// ffmpeg/ffmpeg and ffmpeg/ffprobe; http_proxy must lead the watch page to
// the fake service. Without a profile, the default one (MP3) is used.
#include "app/CompositionRoot.h"
#include "core/encoder/EncoderRun.h"
#include "core/update/UpdateCheck.h"
#include "gui/MainWindow.h"
#include "gui/MessageBox.h"
#include "gui/QuarrivaleApplication.h"
#include "gui/SettingsDialog.h"
#include "WindowControls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

// The window thread's CPU: the watch thread's own polling stays out of it.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Whether a process runs from the program's own FFmpeg, by its /proc entry.
bool EncoderRunning(const std::string &program)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget().toStdString() == program)
            return true;
    }
    return false;
}

// Notes, from a thread of its own, when FFmpeg starts and when it is gone.
class EncoderWatch {
public:
    explicit EncoderWatch(std::string program)
        : thread_([this, program] {
              while (!stop_) {
                  const bool running = EncoderRunning(program);
                  const auto now = std::chrono::steady_clock::now();
                  if (running && !started_)
                      startedAt_ = now, started_ = true;
                  if (!running && started_ && !ended_)
                      endedAt_ = now, ended_ = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~EncoderWatch()
    {
        stop_ = true;
        thread_.join();
    }
    std::atomic<bool> started_{false}, ended_{false}, stop_{false};
    std::chrono::steady_clock::time_point startedAt_, endedAt_;

private:
    std::thread thread_;
};

// The longest pause between two turns of the event loop, and the own CPU
// spent while FFmpeg ran (the watch's 5 ms tick included).
class LoopWatch : public QObject {
public:
    explicit LoopWatch(const EncoderWatch &encoder) : encoder_(encoder)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            longestMs_ = std::max(longestMs_, sinceLastTurn_.restart());
            if (encoder_.started_ && cpuAtStart_ < 0) {
                cpuAtStart_ = CpuSeconds();
                conversionClock_.start();
            }
            if (encoder_.ended_ && cpuAtEnd_ < 0) {
                cpuAtEnd_ = CpuSeconds();
                conversionMs_ = conversionClock_.elapsed();
            }
        });
        timer_.setTimerType(Qt::PreciseTimer);
        sinceLastTurn_.start();
        timer_.start(5);
    }
    qint64 Stop()
    {
        timer_.stop();
        return std::max(longestMs_, sinceLastTurn_.elapsed());
    }
    double ConversionCpuPercent() const
    {
        return cpuAtStart_ < 0 || cpuAtEnd_ < 0 || conversionMs_ <= 0 ? -1
                                                                     : 100.0 * (cpuAtEnd_ - cpuAtStart_) * 1000 / conversionMs_;
    }

private:
    const EncoderWatch &encoder_;
    QTimer timer_;
    QElapsedTimer sinceLastTurn_, conversionClock_;
    qint64 longestMs_ = 0, conversionMs_ = 0;
    double cpuAtStart_ = -1, cpuAtEnd_ = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: bench_job <scratch folder> [<profile label> [always-encode]]\n");
        return 2;
    }
    const QString outputFolder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/out/");
    QDir(outputFolder).removeRecursively();
    QDir().mkpath(outputFolder);
    QStringList messages;
    SetMessageBoxInterceptor([&messages](const QString &text, const QString &, MessageIcon) { messages << text; });
    UpdateCheckTimings().dailyCheckDelayMs = 24 * 3600 * 1000;

    CompositionRoot windows;
    // The sound would only add its own length.
    const testsupport::SettingsDialogControls settings(&windows.Settings());
    settings.CheckBox1->setChecked(false);
    // Clicked, as a person would, so that the job reads it.
    if (settings.cbxAlwaysEncode->isChecked() != (argc == 4))
        settings.cbxAlwaysEncode->click();
    const testsupport::MainWindowControls controls(&windows.Main());
    if (argc >= 3) {
        const int profile = controls.ComboBox1->findText(QString::fromLocal8Bit(argv[2]));
        if (profile < 0) {
            std::fprintf(stderr, "no profile %s\n", argv[2]);
            return 2;
        }
        controls.ComboBox1->setCurrentIndex(profile);
    }
    controls.edURL->setText(QStringLiteral("www.youtube.com/watch?v=bench"));
    controls.edOutputDir->setText(outputFolder);
    windows.Main().show();

    EncoderWatch encoder(QFileInfo(GetEncoderProgram()).absoluteFilePath().toStdString());
    LoopWatch loop(encoder);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&windows.Main(), &MainWindow::JobFinished, &application, &QCoreApplication::quit);
    windows.Main().DownloadClicked();
    if (windows.Main().Job().running)
        QCoreApplication::exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto jobEnd = std::chrono::steady_clock::now();
    const qint64 longestBlockMs = loop.Stop();
    for (const QString &message : messages)
        std::fprintf(stderr, "job message: %s\n", qPrintable(message));
    if (QDir(outputFolder).entryList(QDir::Files).isEmpty() || !encoder.ended_) {
        std::fprintf(stderr, "the job left no result\n");
        return 1;
    }
    const double afterEncoderMs =
        std::chrono::duration<double, std::milli>(jobEnd - encoder.endedAt_).count();
    std::printf("job %.3f %.1f %lld %.2f %ld\n", seconds, afterEncoderMs, static_cast<long long>(longestBlockMs),
                loop.ConversionCpuPercent(), PeakKiB());
    return 0;
}
