/*
 * Runs youtube-dl as a child process and returns its merged output as text, whether that is an
 * address or an error. ResolveStreamAddress first checks the folder and the program;
 * RunConsoleCapture then handles events while the child runs and passes its output through one
 * decoder into a BoundedCapture. Problems found before the start are worded with the same "ERROR:"
 * prefix, so YoutubeDlFailureReason can read both kinds.
 */
#include "core/StreamAddress.h"

#include "core/JobControl.h"
#include "core/Processes.h"
#include "core/ProcessTree.h"
#include "core/Paths.h"
#include "core/Waits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace {

constexpr qint64 ChunkSize = 255;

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
            // The text that overflows is split: with room for 10 characters, a text of 255 gives
            // 10 to the head and 245 to the tail.
            const qsizetype room = CaptureHeadLimit - head_.size();
            head_ += text.left(room);
            tail_ = text.mid(room);
            cut_ = true;
        } else {
            tail_ += text;
        }
        // Trimming waits until the tail has doubled, so the copying is not repeated for each small
        // chunk; Text() makes the exact cut.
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

// An empty read means that nothing is buffered now, not that the program has ended, so this is
// called repeatedly. The decoder is shared between calls to complete characters split across
// chunks.
void AppendChunks(QProcess &process, QStringDecoder &decoder, BoundedCapture &captured)
{
    for (;;) {
        const QByteArray chunk = process.read(ChunkSize);
        if (chunk.isEmpty())
            return;
        const qsizetype zero = chunk.indexOf('\0');
        captured.Append(decoder.decode(zero < 0 ? chunk : chunk.left(zero)));
    }
}

} // namespace

QString RunConsoleCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const JobControl &job)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingFolder);
    // Has to come before start(), because it hooks into the launch of the child and its started
    // signal.
    StartAsProcessTree(process);
    QCoreApplication::processEvents();
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    // A program that reads its input then meets the end of it instead of waiting.
    process.closeWriteChannel();

    QStringDecoder decoder(QStringDecoder::System);
    BoundedCapture captured;
    while (process.state() != QProcess::NotRunning) {
        // The flags can turn true while events are handled, so they are tested again before each
        // wait.
        if (job.StopOrCloseRequested()) {
            EndProcessTree(process);
            break;
        }
        // The program's output and its end are events too.
        WaitForEvents(250);
        AppendChunks(process, decoder, captured);
    }
    // Output can still be buffered when the loop ends, after a normal end as well as after a stop.
    AppendChunks(process, decoder, captured);
    return captured.Text();
}

QString YoutubeDlFailureReason(const QString &output)
{
    static const QString prefix = QStringLiteral("ERROR:");
    QString reason;
    // Later matches overwrite earlier ones, which makes the last error line win.
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(prefix))
            reason = trimmed.mid(prefix.size());
    }
    return reason.simplified();
}

QStringList StreamAddressArguments(const QString &link)
{
    return {QStringLiteral("--no-warnings"), QStringLiteral("--format"), QStringLiteral("best"),
            QStringLiteral("--get-url"), QStringLiteral("--"), link};
}

QString ResolveStreamAddress(const QString &link, const JobControl &job)
{
    const QString folder = GetAppFolder() + QStringLiteral("ytdl") + PathDelimiter();
    const QString program = folder + ProgramFileName(QStringLiteral("youtube-dl"));
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("ERROR: The folder %1 does not exist.\n").arg(folder);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("ERROR: The program %1 cannot be found.\n").arg(program);
    return RunConsoleCapture(program, StreamAddressArguments(link), folder, job);
}
