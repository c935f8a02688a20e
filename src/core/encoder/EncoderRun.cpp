#include "core/encoder/EncoderRun.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/base/ProcessTree.h"
#include "core/base/ProgressSink.h"
#include "core/base/Text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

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
    static const QRegularExpression writeFailure(
        QStringLiteral("(?:Error writing trailer of |Error closing file |av_interleaved_write_frame\\(\\)).*: (.+)$"),
        QRegularExpression::MultilineOption);
    QString lines = ownLines;
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString reason;
    for (const QRegularExpressionMatch &match : writeFailure.globalMatch(lines))
        reason = match.captured(1).trimmed();
    return reason;
}

bool IsStatusLine(const QString &line)
{
    return line.contains(QStringLiteral("time=")) || line.startsWith(QStringLiteral("video:"))
        || line.startsWith(QStringLiteral("Conversion failed")) || line.startsWith(QStringLiteral("Exiting normally"))
        || line.startsWith(QLatin1Char(' ')) || line.startsWith(QStringLiteral("Press [q]"));
}

// "00:03:12.45" -> "00:03:12"
QString WithoutFraction(const QString &time)
{
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    return dot < 0 ? time : time.left(dot);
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

QString LoadConversionLog(const QString &logPath)
{
    // FFmpeg writes UTF-8 on every system, paths included.
    return QString::fromUtf8(LoadFileAsText(logPath));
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

QString FindFatalEncoderError(const QString &log)
{
    return FindOwnEncoderError(FatalLines(WithoutMetadata(log)));
}

QString LastEncoderErrorLine(const QString &log)
{
    static const QRegularExpression component(QStringLiteral("^\\[[^\\]]* @ [^\\]]*\\] *"));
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

// FFmpeg ends every run of its own, failed or not, with a closing line; a
// log that stops at a progress line (or before the first) was cut off from
// outside. Windows tells such an end only by an exit code FFmpeg also uses.
bool LogStopsMidRun(const QString &log)
{
    const QStringList lines = log.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->trimmed().isEmpty())
            continue;
        return line->contains(QStringLiteral("time=")) || line->startsWith(QStringLiteral("Press [q]"));
    }
    return false;
}

Message EncoderFailure(bool crashed, int exitCode, const QString &log)
{
    if (const QString writeFailure = OutputWriteFailure(WithoutMetadata(log)); !writeFailure.isEmpty())
        return OutsideMessage(writeFailure);
    if (!crashed && exitCode == 0)
        return {};
    if (const QString fatal = FindFatalEncoderError(log); !fatal.isEmpty())
        return OutsideMessage(fatal);
    if (crashed || LogStopsMidRun(log))
        return {Texts::EncoderEndedEarly, {}};
    if (const QString known = FindEncoderError(log); !known.isEmpty())
        return OutsideMessage(known);
    if (const QString reason = LastEncoderErrorLine(log); !reason.isEmpty())
        return OutsideMessage(reason);
    return {Texts::EncoderExitCode, {QString::number(exitCode)}};
}

QString ExtractEncoderTime(const QString &text)
{
    return ExtractBetween(text, QStringLiteral("time="), QStringLiteral(" bitrate="));
}

// Each input tells its length on a line of its own; the conversion lasts as
// long as the longest (a short picture stream with longer sound, say).
static QString LongestInputDuration(const QString &own)
{
    static const QString marker = QStringLiteral("Duration: ");
    QString longest;
    int longestSeconds = -1;
    for (qsizetype at = own.indexOf(marker); at >= 0; at = own.indexOf(marker, at + marker.size())) {
        const qsizetype lineEnd = own.indexOf(QLatin1Char('\n'), at);
        const QString duration =
            WithoutFraction(ExtractBetween(own.mid(at, lineEnd < 0 ? -1 : lineEnd - at), marker, QStringLiteral(", ")));
        const int seconds = duration == QStringLiteral("N/A") ? 0 : TimeToSeconds(duration);
        if (seconds > longestSeconds || (seconds == longestSeconds && longest.isEmpty())) {
            longest = duration;
            longestSeconds = seconds;
        }
    }
    return longest;
}

EncoderStart ReadEncoderStart(const QString &log)
{
    const QString own = WithoutMetadata(log);
    EncoderStart start;
    start.error = FindFatalEncoderError(own);
    start.reported = own.contains(QStringLiteral("Duration:")) || !start.error.isEmpty();
    if (!start.reported || !start.error.isEmpty())
        return start;
    start.duration = LongestInputDuration(own);
    // A live stream has no length: FFmpeg converts it all the same, and the
    // bar shows that it works without a percentage.
    const int seconds = start.duration == QStringLiteral("N/A") ? 0 : TimeToSeconds(start.duration);
    start.maximum = std::max(seconds, 0);
    return start;
}

int ConversionPosition(const QString &log, int maximum)
{
    const QString lastLines = LastLines(log, 3);
    const QString time = WithoutFraction(ExtractEncoderTime(lastLines));
    if (time.isEmpty())
        return -1;
    return std::min(TimeToSeconds(time), maximum);
}

EncoderRun::EncoderRun(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress)
{
    tick_ = new QTimer(this);
    tick_->setSingleShot(true);
    connect(tick_, &QTimer::timeout, this, &EncoderRun::Tick);
}

EncoderRun::~EncoderRun()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void EncoderRun::Start(const QString &program, const QStringList &arguments, const QString &logPath)
{
    logPath_ = logPath;
    process_ = new QProcess(this);
    process_->setWorkingDirectory(GetEncoderFolder());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(logPath, QIODevice::Truncate);
    process_->setStandardInputFile(QProcess::nullDevice());
    // FFmpeg ends with the program, however it ends: no conversion runs on
    // behind a program that has crashed or was killed.
    StartAsProcessTree(*process_);
    connect(process_, &QProcess::finished, this, &EncoderRun::ProcessEnded);
    // Queued: on Windows a program that cannot start is told within start(),
    // and the run never ends before its caller has seen Start() return.
    connect(
        process_, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart && phase_ != Phase::Ended) {
                error_ = {Texts::CannotStartEncoder, {}};
                End();
            }
        },
        Qt::QueuedConnection);
    process_->start(program, arguments);
    sincePhase_.start();
    Schedule(EncoderTimings().inputPollMs);
}

void EncoderRun::Stop()
{
    if (phase_ == Phase::Ended)
        return;
    stopped_ = true;
    End();
}

void EncoderRun::Schedule(int milliseconds)
{
    tick_->start(milliseconds);
}

void EncoderRun::Tick()
{
    const qint64 elapsedSeconds = sincePhase_.elapsed() / 1000;
    switch (phase_) {
    case Phase::WaitingForInput: {
        const EncoderStart start = ReadEncoderStart(LoadConversionLog(logPath_));
        if (!start.reported) {
            if (elapsedSeconds >= EncoderTimings().inputWaitLimitSeconds) {
                error_ = {Texts::EncoderInputNotReported, {}};
                End();
            } else {
                Schedule(EncoderTimings().inputPollMs);
            }
            return;
        }
        mediaDuration_ = start.duration;
        if (!start.error.isEmpty()) {
            error_ = OutsideMessage(start.error);
            End();
            return;
        }
        progress_.SetMaximum(partSeconds_ > 0 ? partSeconds_ : start.maximum > 0 ? start.maximum : fallbackSeconds_);
        phase_ = Phase::Converting;
        Schedule(EncoderTimings().progressPollMs);
        return;
    }
    case Phase::Converting: {
        const QString log = LoadConversionLog(logPath_);
        // A later input may be longer than the one that started the bar;
        // all are named once FFmpeg tells how it maps their streams.
        if (!inputsNamed_) {
            inputsNamed_ = log.contains(QLatin1String("Stream mapping:"));
            if (const EncoderStart start = ReadEncoderStart(log);
                partSeconds_ <= 0 && start.maximum > progress_.Maximum())
                progress_.SetMaximum(start.maximum);
        }
        if (const int position = ConversionPosition(log, progress_.Maximum()); position >= 0)
            progress_.SetPosition(position);
        Schedule(EncoderTimings().progressPollMs);
        return;
    }
    case Phase::Ended:
        return;
    }
}

void EncoderRun::ProcessEnded()
{
    if (phase_ == Phase::Ended)
        return;
    const QString log = LoadConversionLog(logPath_);
    if (phase_ != Phase::Converting) {
        // Ended before naming its input: what it said is read once more.
        const EncoderStart start = ReadEncoderStart(log);
        mediaDuration_ = start.duration;
        if (start.reported && start.error.isEmpty())
            progress_.SetMaximum(partSeconds_ > 0 ? partSeconds_ : start.maximum);
    }
    if (const int position = ConversionPosition(log, progress_.Maximum()); position >= 0)
        progress_.SetPosition(position);
    error_ = EncoderFailure(process_->exitStatus() == QProcess::CrashExit, process_->exitCode(), log);
    End();
}

void EncoderRun::End()
{
    if (phase_ == Phase::Ended)
        return;
    phase_ = Phase::Ended;
    tick_->stop();
    if (stopped_)
        error_ = {};
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop()
        : error_.IsEmpty()               ? StepOutcome::Success()
                                         : StepOutcome::Failure(error_);
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Only the FFmpeg this run started: another copy's stays untouched.
        // The run is over once it has really gone.
        process_->disconnect(this);
        connect(process_, &QProcess::finished, this, [this, outcome] { emit Finished(outcome); });
        process_->kill();
        return;
    }
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
