/*
 * Runs one FFmpeg process whose output goes to a log file, and follows its work by reading that
 * file again and again. RunEncoder starts the process, waits for the log and the input report,
 * then polls until the process ends, Stop or close is requested, or an error is set. The steps
 * return no result to each other: they leave it in JobControl, where a non-empty encoderError ends
 * the run. Searches for errors and for the duration first strip the stream's tags, so that a title
 * cannot pass for a message of FFmpeg's own.
 */
#include "core/EncoderRun.h"

#include "core/JobControl.h"
#include "core/ProgressSink.h"
#include "core/Paths.h"
#include "core/Files.h"
#include "core/Processes.h"
#include "core/Waits.h"
#include "core/Text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// A const at namespace scope is private to its file unless declared extern first, as the header
// does for these two.
const QString CannotStartEncoder = QStringLiteral("Cannot start FFMPEG");
const QString InputNotReported = QStringLiteral("FFMPEG did not report its input");

namespace {

const QStringList KnownErrors = {
    QStringLiteral(": No such file or directory"),
    QStringLiteral(": could not find codec parameters"),
    QStringLiteral("Could not find codec parameters for stream"),
    QStringLiteral(": unspecified frame size"),
    QStringLiteral(": Invalid data found when processing input"),
    QStringLiteral("Error while opening encoder for output stream"),
    QStringLiteral("Could not find input stream matching output stream"),
    QStringLiteral(": Invalid argument"),
    QStringLiteral(": audio conversion failed"),
    QStringLiteral("Could not write header for output file"),
    QStringLiteral(": Operation not permitted"),
    QStringLiteral("Invalid frame size"),
    QStringLiteral("Unknown encoder"),
    QStringLiteral("Stream map '0:1' matches no streams"),
    QStringLiteral("Error splitting the argument list"),
    QStringLiteral("HTTP error 403 Forbidden"),
};

// The first known failure in a log already rid of the stream's tags.
QString FindOwnEncoderError(const QString &ownLines)
{
    // The order of the list decides, not the order in the log: when several entries occur, the one
    // listed first is returned.
    for (const QString &entry : KnownErrors) {
        if (ownLines.contains(entry, Qt::CaseSensitive))
            return TidyEncoderMessage(entry);
    }
    return {};
}

// FFmpeg's top-level lines: what a component ("[aac @ 0x...]") or the decoder
// loop says about one packet is left out, since FFmpeg goes on after it.
QString FatalLines(const QString &ownLines)
{
    QStringList kept;
    for (const QString &line : ownLines.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) || line.startsWith(QStringLiteral("Error while decoding stream")))
            continue;
        kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// FFmpeg may exit with 0 after it could not write the output (a full disk):
// the system's reason, taken from the last line that tells of that.
QString OutputWriteFailure(const QString &ownLines)
{
    // The greedy ".*: " runs to the last colon and space of the line, so "Error writing trailer of
    // out.mp4: No space left on device" yields "No space left on device".
    static const QRegularExpression writeFailure(
        QStringLiteral("(?:Error writing trailer of |Error closing file |av_interleaved_write_frame\\(\\)).*: (.+)$"),
        QRegularExpression::MultilineOption);
    QString lines = ownLines;
    // The dot in the pattern also matches a carriage return, so without this the captured reason
    // could run on into a status line that follows it.
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString reason;
    for (const QRegularExpressionMatch &match : writeFailure.globalMatch(lines))
        reason = match.captured(1).trimmed();
    return reason;
}

// Tells which lines LastEncoderErrorLine passes over; the leading space covers FFmpeg's indented
// reports on streams and tags.
bool IsStatusLine(const QString &line)
{
    return line.contains(QStringLiteral("time=")) || line.startsWith(QStringLiteral("video:"))
        || line.startsWith(QStringLiteral("Conversion failed")) || line.startsWith(QStringLiteral("Exiting normally"))
        || line.startsWith(QLatin1Char(' ')) || line.startsWith(QStringLiteral("Press [q]"));
}

// "00:03:12.45" -> "00:03:12"
QString WithoutFraction(const QString &time)
{
    // A text without a dot, such as "N/A", comes back unchanged.
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    return dot < 0 ? time : time.left(dot);
}

bool WaitForLogFile(const QString &logPath, JobControl &job)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(logPath)) {
        const qint64 elapsed = clock.elapsed();
        WaitWithMessages(EncoderTimings().logPollMs);
        if (elapsed / 1000 >= EncoderTimings().logWaitLimitSeconds) {
            job.encoderError = CannotStartEncoder;
            return false;
        }
    }
    return true;
}

// False when the wait was given up: Stop, close, FFmpeg's end, or no report in time.
bool WaitForInputReport(const QString &logPath, const std::function<bool()> &isRunning, JobControl &job)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // FFmpeg names its input within moments; its end or Stop cuts the wait short.
        WaitUntil(EncoderTimings().inputPollMs, [&] { return !isRunning() || job.StopOrCloseRequested(); });
        // Returns without setting encoderError, since a requested end is no failure.
        if (job.StopOrCloseRequested())
            return false;
        const QString log = WithoutMetadata(LoadConversionLog(logPath));
        // A fatal error ends the wait with true as well, so that ReadMediaLength goes on to read
        // the log and stores the error in the job.
        if (log.contains(QStringLiteral("Duration:")) || !FindFatalEncoderError(log).isEmpty())
            return true;
        // An FFmpeg that ended before naming its input is judged by its end.
        if (!isRunning())
            return false;
        if (clock.elapsed() / 1000 >= EncoderTimings().inputWaitLimitSeconds) {
            job.encoderError = InputNotReported;
            return false;
        }
    }
}

void ReadMediaLength(const QString &logPath, ProgressSink &progress, JobControl &job)
{
    const QString log = WithoutMetadata(LoadConversionLog(logPath));
    // "Duration: 00:03:12.45, start: 0.0" gives "00:03:12".
    job.mediaDuration = WithoutFraction(ExtractBetween(log, QStringLiteral("Duration: "), QStringLiteral(", ")));
    const QString failure = FindFatalEncoderError(log);
    if (!failure.isEmpty()) {
        job.encoderError = failure;
        return;
    }
    // A live stream has no length: FFmpeg converts it all the same, and the
    // bar shows that it works without a percentage.
    const int seconds = job.mediaDuration == QStringLiteral("N/A") ? 0 : TimeToSeconds(job.mediaDuration);
    // A maximum of 0 stands for an unknown length, and a negative number of seconds is raised to
    // it.
    progress.SetMaximum(std::max(seconds, 0));
}

} // namespace

EncoderTiming &EncoderTimings()
{
    // Returned by reference, so a changed value applies to the waits that read it afterwards.
    static EncoderTiming timing;
    return timing;
}

QString GetEncoderFolder()
{
    // The folder name is appended directly, so GetAppFolder has to end with a delimiter.
    return GetAppFolder() + QStringLiteral("ffmpeg") + PathDelimiter();
}

QString GetEncoderProgram()
{
    return GetEncoderFolder() + ProgramFileName(QStringLiteral("ffmpeg"));
}

QString LoadConversionLog(const QString &logPath)
{
    return QString::fromLocal8Bit(LoadFileAsText(logPath));
}

QString TidyEncoderMessage(const QString &entry)
{
    QString message = entry;
    // Removes every colon followed by a space, not just a leading one: ": could not find codec
    // parameters" becomes "Could not find codec parameters" after the next step.
    message.remove(QStringLiteral(": "));
    if (!message.isEmpty() && message[0] >= QLatin1Char('a') && message[0] <= QLatin1Char('z'))
        message[0] = message[0].toUpper();
    return message;
}

QString WithoutMetadata(const QString &log)
{
    // FFmpeg prints a stream's tags indented, as "    key : value" (and
    // "                    : more" for further lines); its own messages never
    // look like that. A title may hold any text, "Duration: N/A" included.
    static const QRegularExpression metadataLine(QStringLiteral("^ {4,}[^:\\n]*: .*$"),
                                                 QRegularExpression::MultilineOption);
    QString own = log;
    // Only the text of a tag line goes; its line break stays as an empty line. FFmpeg's "
    // Duration: " line is indented by two spaces, so the pattern, which asks for four, leaves it
    // in.
    own.remove(metadataLine);
    return own;
}

QString FindEncoderError(const QString &log)
{
    return FindOwnEncoderError(WithoutMetadata(log));
}

QString FindFatalEncoderError(const QString &log)
{
    return FindOwnEncoderError(FatalLines(WithoutMetadata(log)));
}

QString LastEncoderErrorLine(const QString &log)
{
    static const QRegularExpression component(QStringLiteral("^\\[[^\\]]* @ [^\\]]*\\] *"));
    // FFmpeg ends its running status with a carriage return, so splitting at line feeds alone
    // would glue an error to the status before it.
    QStringList lines = WithoutMetadata(log).split(QRegularExpression(QStringLiteral("[\r\n]")));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->trimmed().isEmpty() || IsStatusLine(*line))
            continue;
        QString reason = *line;
        reason.remove(component);
        return reason.trimmed();
    }
    return {};
}

// The order of the checks decides which reason is given. A write failure comes first because it
// counts even with exit code 0. After the test for success, a fatal line explains more than the
// bare fact of a crash, and only then do component lines and the last unrecognised line count. The
// exit code closes the chain, so a failed run never yields an empty text.
QString EncoderFailure(bool crashed, int exitCode, const QString &log)
{
    if (const QString writeFailure = OutputWriteFailure(WithoutMetadata(log)); !writeFailure.isEmpty())
        return writeFailure;
    if (!crashed && exitCode == 0)
        return {};
    if (const QString fatal = FindFatalEncoderError(log); !fatal.isEmpty())
        return fatal;
    if (crashed)
        return QStringLiteral("FFMPEG was ended before the conversion was done");
    if (const QString known = FindEncoderError(log); !known.isEmpty())
        return known;
    if (const QString reason = LastEncoderErrorLine(log); !reason.isEmpty())
        return reason;
    return QStringLiteral("FFMPEG failed with exit code %1").arg(exitCode);
}

// "time=00:00:05.00 bitrate=128k" gives "00:00:05.00".
QString ExtractEncoderTime(const QString &text)
{
    return ExtractBetween(text, QStringLiteral("time="), QStringLiteral(" bitrate="));
}

// Each step needs the one before it. An early return is not reported; the caller learns of it from
// the job or from the process having ended.
void WaitForEncoderStart(const QString &logPath, ProgressSink &progress, const std::function<bool()> &isRunning,
                         JobControl &job)
{
    if (!WaitForLogFile(logPath, job))
        return;
    if (!WaitForInputReport(logPath, isRunning, job))
        return;
    ReadMediaLength(logPath, progress, job);
}

void UpdateConversionProgress(const QString &logPath, ProgressSink &progress, const JobControl &job)
{
    if (job.StopOrCloseRequested())
        return;
    const QString lastLines = LastLines(LoadConversionLog(logPath), 3);
    if (lastLines.isEmpty())
        return;
    const QString time = WithoutFraction(ExtractEncoderTime(lastLines));
    // Without a time the bar stays where it was. The limit keeps a time past the announced length
    // at the end of the bar, and keeps the position at 0 or below when the maximum is 0.
    if (!time.isEmpty())
        progress.SetPosition(std::min(TimeToSeconds(time), progress.Maximum()));
}

void RunEncoder(const QString &program, const QStringList &arguments, const QString &logPath, ProgressSink &progress,
                JobControl &job)
{
    // An error left from an earlier step keeps FFmpeg from starting, so callers must clear it
    // before a new run.
    if (!job.encoderError.isEmpty())
        return;
    QProcess encoder;
    encoder.setWorkingDirectory(GetEncoderFolder());
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    // Truncated, because lines of an earlier run would otherwise be read as this run's duration or
    // errors.
    encoder.setStandardOutputFile(logPath, QIODevice::Truncate);
    // FFmpeg takes key commands and answers from standard input; the null device leaves it nothing
    // to wait for.
    encoder.setStandardInputFile(QProcess::nullDevice());
    encoder.start(program, arguments);
    if (!encoder.waitForStarted()) {
        job.encoderError = CannotStartEncoder;
        return;
    }
    const auto isRunning = [&encoder] { return encoder.state() != QProcess::NotRunning; };

    // The outcome is checked at the top of the loop, which kills the process at once if this wait
    // set an error.
    WaitForEncoderStart(logPath, progress, isRunning, job);
    for (;;) {
        if (job.StopOrCloseRequested() || !job.encoderError.isEmpty()) {
            // Only the FFmpeg this run started: another copy's stays untouched.
            encoder.kill();
            break;
        }
        // The tick, FFmpeg's end or Stop, whichever comes first.
        WaitUntil(EncoderTimings().progressPollMs, [&] { return !isRunning() || job.StopOrCloseRequested(); });
        // Comes before the test for the end, so the last lines written by a finished FFmpeg still
        // move the bar.
        UpdateConversionProgress(logPath, progress, job);
        if (!isRunning())
            break;
    }
    // Collects the exit status, also after kill(), but blocks for five seconds at most.
    encoder.waitForFinished(5000);
    // Skipped after Stop or an earlier error, since the kill would otherwise be reported as a
    // crash and replace the real reason. The exit code means something only once the process has
    // ended.
    if (job.encoderError.isEmpty() && !job.StopOrCloseRequested() && encoder.state() == QProcess::NotRunning)
        job.encoderError = EncoderFailure(encoder.exitStatus() == QProcess::CrashExit, encoder.exitCode(),
                                          LoadConversionLog(logPath));
}
