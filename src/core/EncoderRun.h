#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ProgressSink;
struct JobControl;

// The folder of our own FFmpeg, with trailing delimiter, and the program in it.
QString GetEncoderFolder();
QString GetEncoderProgram();

// Runs FFmpeg with the arguments in the encoder folder, both of its output
// streams going into the log file, and follows the log to set the progress's
// range and position and the job's encoder error. Returns when FFmpeg has
// ended, or after ending it (this run's FFmpeg only) for Stop, close or a
// failure it cannot recover from.
void RunEncoder(const QString &program, const QStringList &arguments, const QString &logPath, ProgressSink &progress,
                JobControl &job);

// Waits for the log, then for FFmpeg to report its input, and reads the
// length into the job's media duration and the progress's maximum (none: a
// stream without a known length, shown without a percentage), or sets the
// job's encoder error. isRunning tells whether FFmpeg is still going.
void WaitForEncoderStart(const QString &logPath, ProgressSink &progress, const std::function<bool()> &isRunning,
                         JobControl &job);

// Moves the progress to the newest time in the log.
void UpdateConversionProgress(const QString &logPath, ProgressSink &progress, const JobControl &job);

// Why a finished run failed, from how FFmpeg ended and its log; empty when
// it succeeded. Damaged packets that FFmpeg skipped in a run that completed
// are no failure; an output that could not be written is one, whatever the
// exit code.
QString EncoderFailure(bool crashed, int exitCode, const QString &log);

// The last line of FFmpeg's own that tells of an error, without the
// "[component @ address]" it may start with; empty when there is none.
QString LastEncoderErrorLine(const QString &log);

// The log without the stream's own tags (metadata), which FFmpeg prints
// indented as "key : value" and which may hold any text.
QString WithoutMetadata(const QString &log);

// The tidied message of the first known failure found in FFmpeg's own lines
// of the log, or empty. The fatal form counts only the lines that end a run
// (opening the input or output, the encoder, the mapping), never a decoder's
// note about one damaged packet.
QString FindEncoderError(const QString &log);
QString FindFatalEncoderError(const QString &log);
QString TidyEncoderMessage(const QString &entry);
QString ExtractEncoderTime(const QString &text);

// The log as text: its bytes taken in the system's 8-bit encoding.
QString LoadConversionLog(const QString &logPath);

// The waits of a run; tests shorten them.
struct EncoderTiming {
    int logWaitLimitSeconds = 30;
    int inputWaitLimitSeconds = 60;
    int logPollMs = 500;
    int inputPollMs = 100;
    int progressPollMs = 1000;
};
EncoderTiming &EncoderTimings();

// Encoder errors that the run makes itself.
extern const QString CannotStartEncoder;
extern const QString InputNotReported;
