/*
 * Runs one program as a process tree and collects its output in bounded buffers. Start connects
 * the process's signals, each arrival of data is drained through AppendChunks, and the end of the
 * process reads the rest before Finished is emitted. Standard error goes to its own buffer only
 * when SeparateErrors was called before Start. Each stream has its own decoder, since a decoder
 * carries state from one chunk to the next.
 */
#include "core/base/ConsoleRun.h"

#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/base/ProcessTree.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace {
constexpr qint64 ReadChunkSize = 255;
} // namespace

// What is kept of a program that prints without end: its head (where an
// answer is) and its tail (where the reasons of a failure are).
class BoundedCapture {
public:
    void Append(const QString &text)
    {
        if (!cut_ && head_.size() + text.size() <= CaptureHeadLimit) {
            head_ += text;
            return;
        }
        if (!cut_) {
            // The text that overflows the head is split: with room for 10 characters, a text of 25
            // leaves 10 in the head and 15 in the tail.
            const qsizetype room = CaptureHeadLimit - head_.size();
            head_ += text.left(room);
            tail_ = text.mid(room);
            cut_ = true;
        } else {
            tail_ += text;
        }
        // Trimmed only at twice the limit, so the tail is not copied on each append. Text() makes
        // the final cut.
        if (tail_.size() > 2 * CaptureTailLimit)
            tail_ = tail_.right(CaptureTailLimit);
    }
    QString Text() const
    {
        if (!cut_)
            return head_;
        return head_ + QStringLiteral("\n[...]\n") + tail_.right(CaptureTailLimit);
    }

private:
    QString head_, tail_;
    bool cut_ = false;
};

namespace {
void AppendChunks(QProcess &process, QStringDecoder &decoder, BoundedCapture &captured)
{
    for (;;) {
        const QByteArray chunk = process.read(ReadChunkSize);
        if (chunk.isEmpty())
            return;
        const qsizetype zero = chunk.indexOf('\0');
        // The decoder remembers an incomplete character, so one split between two chunks still
        // comes out whole.
        captured.Append(decoder.decode(zero < 0 ? chunk : chunk.left(zero)));
    }
}

} // namespace

ConsoleRun::ConsoleRun(QObject *parent)
    : QObject(parent), decoder_(QStringDecoder::System), errorDecoder_(QStringDecoder::System)
{
    capture_ = std::make_unique<BoundedCapture>();
    errors_ = std::make_unique<BoundedCapture>();
}

QString ConsoleRun::Errors() const
{
    return errors_->Text();
}

int ConsoleRun::ExitCode() const
{
    // A program that failed to start also counts as not running with a normal exit, so the error
    // has to be asked for separately.
    if (!process_ || stopped_ || process_->state() != QProcess::NotRunning
        || process_->exitStatus() != QProcess::NormalExit || process_->error() == QProcess::FailedToStart)
        return -1;
    return process_->exitCode();
}

ConsoleRun::~ConsoleRun()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Nobody may hear Finished from an object that is being destroyed.
        process_->disconnect(this);
        EndProcessTree(*process_);
    }
}

void ConsoleRun::Start(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    process_ = new QProcess(this);
    process_->setProcessChannelMode(separate_ ? QProcess::SeparateChannels : QProcess::MergedChannels);
    process_->setWorkingDirectory(workingFolder);
    StartAsProcessTree(*process_);
    const auto readErrors = [this] {
        if (!separate_)
            return;
        // AppendChunks reads the current channel, so it must be switched back afterwards for the
        // standard output reader.
        process_->setReadChannel(QProcess::StandardError);
        AppendChunks(*process_, errorDecoder_, *errors_);
        process_->setReadChannel(QProcess::StandardOutput);
    };
    connect(process_, &QProcess::readyReadStandardOutput, this,
            [this] { AppendChunks(*process_, decoder_, *capture_); });
    connect(process_, &QProcess::readyReadStandardError, this, readErrors);
    connect(process_, &QProcess::finished, this, [this, readErrors] {
        AppendChunks(*process_, decoder_, *capture_);
        readErrors();
        emit Finished(capture_->Text());
    });
    // Queued: on Windows a program that cannot start is told within start(),
    // and the run never ends before its caller has seen Start() return.
    connect(
        process_, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                emit Finished(QString());
        },
        Qt::QueuedConnection);
    process_->start(program, arguments, QIODevice::ReadOnly);
    // A program that reads its input meets the end at once instead of waiting.
    process_->closeWriteChannel();
}

void ConsoleRun::Stop()
{
    // A stop that comes after the program has ended changes nothing, so ExitCode() still gives the
    // real code.
    if (stopped_ || !process_ || process_->state() == QProcess::NotRunning)
        return;
    stopped_ = true;
    // Everything it started goes with it; Finished comes once it has gone.
    EndProcessGroupOf(*process_);
}
