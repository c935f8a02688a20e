#pragma once

#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

class BoundedCapture;
class QProcess;

// Runs a program directly (no command interpreter) in the working folder and
// hands over everything it wrote to standard output and standard error, in
// the order written, decoded from the system's 8-bit encoding, when it has
// ended. A zero byte cuts off the rest of its 255-byte chunk. Of an output
// longer than the two limits, the head and the tail are kept. Empty when the
// program cannot start; what it wrote until then when it was stopped.
inline constexpr qsizetype CaptureHeadLimit = 16 * 1024 * 1024;
inline constexpr qsizetype CaptureTailLimit = 64 * 1024;
class ConsoleRun : public QObject {
    Q_OBJECT

public:
    explicit ConsoleRun(QObject *parent = nullptr);
    ~ConsoleRun() override;

    // Standard error kept apart from the output (Errors()), so that what the
    // program says there never mixes with its answer.
    void SeparateErrors() { separate_ = true; }
    void Start(const QString &program, const QStringList &arguments, const QString &workingFolder);
    QString Errors() const;
    // The program's exit code once it has ended by itself; -1 when it
    // crashed, was stopped or never started.
    int ExitCode() const;
    // Ends the program and all it started; Finished follows.
    void Stop();

signals:
    void Finished(const QString &output);

private:
    QProcess *process_ = nullptr;
    QStringDecoder decoder_;
    std::unique_ptr<BoundedCapture> capture_;
    std::unique_ptr<BoundedCapture> errors_;
    QStringDecoder errorDecoder_;
    bool separate_ = false;
    bool stopped_ = false;
};
