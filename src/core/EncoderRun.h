#pragma once

#include <QString>

#include <functional>

class ProgressSink;
struct JobControl;

// The folder of our own FFmpeg, with trailing delimiter, and the program in it.
QString GetEncoderFolder();
QString GetEncoderProgram();
// FFmpeg's log: both of its output streams, in the job's private temp folder.
QString GetConversionLogPath();

// Runs FFmpeg with the argument line (split as Windows splits a command
// line) in the encoder folder, its output going into the log, and follows the
// log to set the progress's range and position and the job's encoder error. Returns when
// FFmpeg has ended, or after ending it for Stop, close or a recognised failure.
void RunEncoder(const QString &program, const QString &argumentLine, ProgressSink &progress, JobControl &job);

// Waits for the log, then for FFmpeg to report its input, and reads the
// length into the job's media duration and the progress's maximum (or sets
// the job's encoder error).
// isRunning tells whether FFmpeg is still going.
void WaitForEncoderStart(ProgressSink &progress, const std::function<bool()> &isRunning, JobControl &job);

// Moves the progress to the newest time in the log.
void UpdateConversionProgress(ProgressSink &progress, const JobControl &job);

// The log without the stream's own tags (metadata), which FFmpeg prints
// indented as "key : value" and which may hold any text.
QString WithoutMetadata(const QString &log);

// The tidied message of the first known failure found in FFmpeg's own lines
// of the log, or empty.
QString FindEncoderError(const QString &log);
QString TidyEncoderMessage(const QString &entry);
QString ExtractEncoderTime(const QString &text);

// The log as text: its bytes taken in the system's 8-bit encoding.
QString LoadConversionLog();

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
extern const QString DurationUnknown;
extern const QString DurationEmpty;
extern const QString InputNotReported;
// The error for an FFmpeg that ended without a known failure in its log:
// killed, or a non-zero exit code; empty for a clean end.
QString UnexplainedEncoderEnd(bool crashed, int exitCode);
