#pragma once

#include "core/text/LanguagePack.h"
#include "core/text/StepOutcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class ProgressSink;
class QProcess;
class QTimer;

// The folder of our own FFmpeg, with trailing delimiter, and the program in it.
QString GetEncoderFolder();
QString GetEncoderProgram();

// One FFmpeg run in the encoder folder, both of its output streams going
// into the log file (made before FFmpeg starts: a log that cannot be made is
// an FFmpeg that cannot start), driven by the process's signals and a timer that reads
// the log: first its input's length (the progress's range; none for a stream
// without a known length, shown without a percentage), then once a tick the
// time reached (the position). A failure it cannot recover from, Stop and
// the close command end this run's FFmpeg, never another.
class EncoderRun : public QObject {
    Q_OBJECT

public:
    EncoderRun(ProgressSink &progress, QObject *parent = nullptr);
    ~EncoderRun() override;

    // The input's length when FFmpeg cannot tell it (a playlist read as it
    // comes): the bar then counts over this many seconds.
    void UseLengthWhenUnknown(int seconds) { fallbackSeconds_ = seconds; }
    // The output's length when only a part of the input is converted: the
    // bar counts over it, not over the input's length.
    void UseLength(int seconds) { partSeconds_ = seconds; }
    void Start(const QString &program, const QStringList &arguments, const QString &logPath);
    // Ends FFmpeg at once; Finished follows, Stopped.
    void Stop();

    // The input's length as the log gave it ("00:03:12", "N/A"), empty before.
    const QString &MediaDuration() const { return mediaDuration_; }

signals:
    // Failed: why, as FFmpeg or its log tells it.
    void Finished(const StepOutcome &outcome);

private:
    enum class Phase { WaitingForInput, Converting, Ended };
    void Tick();
    void ProcessEnded();
    void End();
    void Schedule(int milliseconds);

    ProgressSink &progress_;
    QProcess *process_ = nullptr;
    QTimer *tick_ = nullptr;
    QElapsedTimer sincePhase_;
    QString logPath_;
    Phase phase_ = Phase::WaitingForInput;
    bool inputsNamed_ = false; // every input's length is in the log
    Message error_;
    QString mediaDuration_;
    bool stopped_ = false;
    int fallbackSeconds_ = 0;
    int partSeconds_ = 0;
};

// What FFmpeg's log tells once it has named its input: whether it has,
// the length as given, the progress's range, and a failure that ends the run.
struct EncoderStart {
    bool reported = false;
    QString duration;
    int maximum = 0;
    QString error;
};
EncoderStart ReadEncoderStart(const QString &log);

// The position the newest time in the log gives, kept within the maximum;
// -1 when the log names no time yet.
int ConversionPosition(const QString &log, int maximum);

// Why a finished run failed, from how FFmpeg ended and its log; empty when
// it succeeded. Damaged packets that FFmpeg skipped in a run that completed
// are no failure; an output that could not be written is one, whatever the
// exit code.
Message EncoderFailure(bool crashed, int exitCode, const QString &log);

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

// The log as text; FFmpeg writes UTF-8 on every system.
QString LoadConversionLog(const QString &logPath);

// The waits of a run; tests shorten them.
struct EncoderTiming {
    int inputWaitLimitSeconds = 60;
    int inputPollMs = 100;
    int progressPollMs = 1000;
};
EncoderTiming &EncoderTimings();
