/*
 * Turns parts that report their end by a signal into plain blocking calls: a helper connects to
 * Finished, starts the part and runs a local event loop until the handler has stored the result
 * and quit. Meanwhile a StopWatch on the same loop turns the caller's condition into one Stop() or
 * Cancel(), after which the helper still waits for Finished. That signal has to come while the
 * loop runs, since a quit() before exec() is lost and the wait would not end.
 */
#include "EventDrivenRuns.h"

#include "core/base/ConsoleRun.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/EncoderRun.h"
#include "core/job/VideoLink.h"
#include "core/net/PageFetch.h"
#include "core/youtubedl/YoutubeDlRun.h"

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

namespace {

// Calls stop once when the condition turns true: checked every few
// milliseconds and whenever poke() is called.
class StopWatch {
public:
    StopWatch(std::function<bool()> condition, std::function<void()> stop)
        : condition_(std::move(condition)), stop_(std::move(stop))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poke(); });
        timer_.start(5);
        // A flag set by a timer that fell due already counts before anything happens.
        QTimer::singleShot(0, &timer_, [this] { Poke(); });
    }
    // Does nothing for an empty condition, so the default argument of the callers means "never
    // stop". The flag is set before stop_() runs, because stopping may itself move the progress
    // and come back here; the second call then finds the work done.
    void Poke()
    {
        if (!stopped_ && condition_ && condition_()) {
            stopped_ = true;
            stop_();
        }
    }

private:
    std::function<bool()> condition_;
    std::function<void()> stop_;
    // Also the context of the first, zero-delay check: when the watch goes, the timer takes that
    // pending call with it, and no lambda is left holding a dead pointer.
    QTimer timer_;
    bool stopped_ = false;
};

// Passes everything on, and looks at the flags after each position, as a
// Stop click handled between two reads would.
class WatchedProgress : public ProgressSink {
public:
    WatchedProgress(ProgressSink &inner) : inner_(inner) {}
    // Null until set from outside: the watch needs the transfer it stops, and the transfer needs
    // this progress, so the link can only be made once all three exist.
    StopWatch *watch = nullptr;
    int Maximum() const override { return inner_.Maximum(); }
    void SetMaximum(int maximum) override { inner_.SetMaximum(maximum); }
    int Position() const override { return inner_.Position(); }
    void SetPosition(int position) override
    {
        inner_.SetPosition(position);
        if (watch)
            watch->Poke();
    }
    void ShowText(const QString &text) override { inner_.ShowText(text); }

private:
    ProgressSink &inner_;
};

} // namespace

StepOutcome DownloadFile(const QString &address, const QString &fileName, ProgressSink &progress, const JobControl &job,
                         qint64 pieceSize, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 estimate)
{
    WatchedProgress watched(progress);
    StreamTransfer transfer(watched);
    // Declared after the transfer and so destroyed before it; a late tick cannot reach a transfer
    // that is gone. The other helpers keep the same order.
    StopWatch watch([&job] { return job.StopOrCloseRequested(); }, [&transfer] { transfer.Stop(); });
    watched.watch = &watch;
    QEventLoop loop;
    StepOutcome outcome;
    QObject::connect(&transfer, &StreamTransfer::Finished, &loop, [&](const StepOutcome &ended) {
        outcome = ended;
        loop.quit();
    });
    transfer.Start(address, fileName, headers, 0, estimate, pieceSize, estimate);
    loop.exec();
    return outcome;
}

QString RunConsoleCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const JobControl &job)
{
    ConsoleRun run;
    StopWatch watch([&job] { return job.StopOrCloseRequested(); }, [&run] { run.Stop(); });
    QEventLoop loop;
    QString output;
    QObject::connect(&run, &ConsoleRun::Finished, &loop, [&](const QString &text) {
        output = text;
        loop.quit();
    });
    run.Start(program, arguments, workingFolder);
    loop.exec();
    return output;
}

QString ResolveStreamAddress(const QString &link, const JobControl &job)
{
    // Told in youtube-dl's own error form, as the job's callers read it.
    if (const Message missing = YoutubeDlMissing(); !missing.IsEmpty())
        return QStringLiteral("ERROR: %1\n").arg(missing.InEnglish());
    // The description comes back as raw text, errors included, and the caller has to tell them
    // apart.
    return RunConsoleCapture(YoutubeDlProgram(), DescriptionArguments(link, QStringLiteral("bestaudio/best")),
                             YoutubeDlFolder(), job);
}

QString HttpGetText(const QString &address, const std::function<bool()> &cancelled)
{
    PageFetch fetch;
    StopWatch watch(cancelled, [&fetch] { fetch.Cancel(); });
    QEventLoop loop;
    QString body;
    QObject::connect(&fetch, &PageFetch::Finished, &loop, [&](const StepOutcome &, const QString &text) {
        // The outcome is dropped: a failed or cancelled fetch is seen only through the text it
        // delivers.
        body = text;
        loop.quit();
    });
    fetch.Start(address);
    loop.exec();
    return body;
}

QString GetVideoTitle(const QString &link, const std::function<bool()> &cancelled)
{
    return TitleFromFetchedPage(HttpGetText(link, cancelled), link).value_or(QString());
}

EncoderOutcome RunEncoder(const QString &program, const QStringList &arguments, const QString &logPath,
                          ProgressSink &progress, const std::function<bool()> &stopWhen)
{
    EncoderRun run(progress);
    StopWatch watch(stopWhen, [&run] { run.Stop(); });
    QEventLoop loop;
    StepOutcome outcome;
    QObject::connect(&run, &EncoderRun::Finished, &loop, [&](const StepOutcome &ended) {
        outcome = ended;
        loop.quit();
    });
    run.Start(program, arguments, logPath);
    loop.exec();
    // The duration is read from the run itself, which outlives the loop; only the reason travels
    // with the signal.
    return {outcome.reason.InEnglish(), run.MediaDuration()};
}

} // namespace testsupport
