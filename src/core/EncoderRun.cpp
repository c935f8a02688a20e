#include "core/EncoderRun.h"

#include "core/EncoderCommandLine.h"
#include "core/JobControl.h"
#include "core/ProgressSink.h"
#include "core/Paths.h"
#include "core/Files.h"
#include "core/Processes.h"
#include "core/Waits.h"
#include "core/Text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

const QString CannotStartEncoder = QStringLiteral("Cannot start FFMPEG");
const QString DurationUnknown = QStringLiteral("DURATION_UNKNOWN");
const QString DurationEmpty = QStringLiteral("DURATION_EMPTY");
const QString InputNotReported = QStringLiteral("FFMPEG did not report its input");

QString UnexplainedEncoderEnd(bool crashed, int exitCode)
{
    if (crashed)
        return QStringLiteral("FFMPEG was ended before the conversion was done");
    if (exitCode != 0)
        return QStringLiteral("FFMPEG failed with exit code %1").arg(exitCode);
    return {};
}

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
    for (const QString &entry : KnownErrors) {
        if (ownLines.contains(entry, Qt::CaseSensitive))
            return TidyEncoderMessage(entry);
    }
    return {};
}

void EndEncoder()
{
    KillProcessesByPath(GetEncoderProgram());
}

// "00:03:12.45" -> "00:03:12"
QString WithoutFraction(const QString &time)
{
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    return dot < 0 ? time : time.left(dot);
}

bool WaitForLogFile(JobControl &job)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(GetConversionLogPath())) {
        const qint64 elapsed = clock.elapsed();
        WaitWithMessages(EncoderTimings().logPollMs);
        if (elapsed / 1000 >= EncoderTimings().logWaitLimitSeconds) {
            job.encoderError = CannotStartEncoder;
            return false;
        }
    }
    return true;
}

// False when the wait was given up: Stop, close, or no report in time.
bool WaitForInputReport(const std::function<bool()> &isRunning, JobControl &job)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // FFmpeg names its input within moments; its end or Stop cuts the wait short.
        WaitUntil(EncoderTimings().inputPollMs, [&] { return !isRunning() || job.StopOrCloseRequested(); });
        if (job.StopOrCloseRequested())
            return false;
        const QString log = WithoutMetadata(LoadConversionLog());
        if (log.contains(QStringLiteral("Duration:")) || !FindOwnEncoderError(log).isEmpty())
            return true;
        if (!isRunning() || clock.elapsed() / 1000 >= EncoderTimings().inputWaitLimitSeconds) {
            job.encoderError = InputNotReported;
            return false;
        }
    }
}

void ReadMediaLength(ProgressSink &progress, JobControl &job)
{
    const QString log = WithoutMetadata(LoadConversionLog());
    job.mediaDuration = WithoutFraction(ExtractBetween(log, QStringLiteral("Duration: "), QStringLiteral(", ")));
    const QString failure = FindOwnEncoderError(log);
    if (job.mediaDuration == QStringLiteral("N/A")) {
        job.encoderError = DurationUnknown;
        EndEncoder();
    } else if (!failure.isEmpty()) {
        job.encoderError = failure;
        EndEncoder();
    } else if (!job.mediaDuration.isEmpty()) {
        progress.SetMaximum(TimeToSeconds(job.mediaDuration));
    } else {
        job.encoderError = DurationEmpty;
        EndEncoder();
    }
}

} // namespace

EncoderTiming &EncoderTimings()
{
    static EncoderTiming timing;
    return timing;
}

QString GetEncoderFolder()
{
    return GetAppFolder() + QStringLiteral("ffmpeg") + PathDelimiter();
}

QString GetEncoderProgram()
{
    return GetEncoderFolder() + ProgramFileName(QStringLiteral("ffmpeg"));
}

QString GetConversionLogPath()
{
    return GetJobTempFolder() + QStringLiteral("conversion_output1.txt");
}

QString LoadConversionLog()
{
    return QString::fromLocal8Bit(LoadFileAsText(GetConversionLogPath()));
}

QString TidyEncoderMessage(const QString &entry)
{
    QString message = entry;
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
    own.remove(metadataLine);
    return own;
}

QString FindEncoderError(const QString &log)
{
    return FindOwnEncoderError(WithoutMetadata(log));
}

QString ExtractEncoderTime(const QString &text)
{
    return ExtractBetween(text, QStringLiteral("time="), QStringLiteral(" bitrate="));
}

void WaitForEncoderStart(ProgressSink &progress, const std::function<bool()> &isRunning, JobControl &job)
{
    if (!WaitForLogFile(job))
        return;
    if (!WaitForInputReport(isRunning, job))
        return;
    ReadMediaLength(progress, job);
}

void UpdateConversionProgress(ProgressSink &progress, const JobControl &job)
{
    if (job.StopOrCloseRequested())
        return;
    const QString lastLines = LastLines(LoadConversionLog(), 3);
    if (lastLines.isEmpty())
        return;
    const QString time = WithoutFraction(ExtractEncoderTime(lastLines));
    if (!time.isEmpty())
        progress.SetPosition(std::min(TimeToSeconds(time), progress.Maximum()));
}

void RunEncoder(const QString &program, const QString &argumentLine, ProgressSink &progress, JobControl &job)
{
    if (!job.encoderError.isEmpty())
        return;
    if (const QString refusal = PrepareJobTempFolder(); !refusal.isEmpty()) {
        job.encoderError = refusal;
        return;
    }
    QProcess encoder;
    encoder.setWorkingDirectory(GetEncoderFolder());
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.setStandardOutputFile(GetConversionLogPath(), QIODevice::Truncate);
    encoder.setStandardInputFile(QProcess::nullDevice());
    encoder.start(program, SplitCommandLine(argumentLine));
    if (!encoder.waitForStarted()) {
        job.encoderError = CannotStartEncoder;
        return;
    }
    const auto isRunning = [&encoder] { return encoder.state() != QProcess::NotRunning; };

    WaitForEncoderStart(progress, isRunning, job);
    for (;;) {
        if (job.StopOrCloseRequested() || !job.encoderError.isEmpty()) {
            EndEncoder();
            encoder.kill();
            break;
        }
        // The tick, FFmpeg's end or Stop, whichever comes first.
        WaitUntil(EncoderTimings().progressPollMs, [&] { return !isRunning() || job.StopOrCloseRequested(); });
        UpdateConversionProgress(progress, job);
        if (!isRunning())
            break;
    }
    encoder.waitForFinished(5000);
    // An end that the log does not explain is still a failure, never a result.
    if (job.encoderError.isEmpty() && !job.StopOrCloseRequested() && encoder.state() == QProcess::NotRunning)
        job.encoderError = UnexplainedEncoderEnd(encoder.exitStatus() == QProcess::CrashExit, encoder.exitCode());
}
