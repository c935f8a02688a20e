#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport {

// A stand-in for an outside program that does the given steps in order, on
// every system the same (tests/support/fake_program.cpp). In texts and file
// names: ${pid} ${argc} ${1}..${9} ${last} ${args} (each argument and a line
// break) ${cwd}.
class FakeProgram {
public:
    FakeProgram &Out(const QString &text) { return Step({"out", text}); }
    FakeProgram &Err(const QString &text) { return Step({"err", text}); }
    // Bytes as they are, in no particular encoding.
    FakeProgram &OutBytes(const QByteArray &bytes);
    // The text on standard error as a console program writes it into a pipe:
    // in the system's code page (on Windows the ANSI one, as yt-dlp does).
    FakeProgram &ErrAsConsole(const QString &text);
    FakeProgram &RepeatOut(qint64 count, const QString &text)
    {
        return Step({"repeat-out", QString::number(count), text});
    }
    FakeProgram &Write(const QString &file, const QString &text) { return Step({"write", file, text}); }
    FakeProgram &Append(const QString &file, const QString &text) { return Step({"append", file, text}); }
    FakeProgram &Sleep(double seconds) { return Step({"sleep", QString::number(seconds)}); }
    FakeProgram &Exit(int code) { return Step({"exit", QString::number(code)}); }
    // Writes this many zero bytes to the file its last argument names.
    FakeProgram &FillLast(qint64 bytes) { return Step({"fill-last", QString::number(bytes)}); }
    // Starts a copy of itself that only waits, and notes that copy's id.
    FakeProgram &Child(double seconds, const QString &pidFile)
    {
        return Step({"child", QString::number(seconds), pidFile});
    }
    // The steps up to End() only when the first argument is the value.
    FakeProgram &WhenFirstArgument(const QString &value) { return Step({"when-first", value}); }
    // ... when one of the arguments is the value.
    FakeProgram &WhenAnyArgument(const QString &value) { return Step({"when-any", value}); }
    // ... when the last argument ends with the text.
    FakeProgram &WhenLastArgumentEndsWith(const QString &text) { return Step({"when-last-ends", text}); }
    FakeProgram &End() { return Step({"end"}); }
    // The other's steps after these.
    FakeProgram &Then(const FakeProgram &other)
    {
        lines_ << other.lines_;
        return *this;
    }

    // The program with these steps at its end, as a file to serve or compare.
    QByteArray Bytes() const;

    // Puts the program at the path (with ".exe" on Windows) beside its steps;
    // the program's path as written. Throws when it cannot.
    QString InstallAs(const QString &path) const;

    // The path with the system's extension for programs.
    static QString ProgramPath(const QString &path);

private:
    FakeProgram &Step(const QStringList &fields);
    // The steps as the program reads them, one a line.
    QByteArray StepsText() const;
    QStringList lines_;
};

// youtube-dl's stand-in in the application folder: it notes its id in
// YoutubeDlPidFile() and its arguments, one a line, in
// YoutubeDlArgumentsFile(), then does the steps. Returns its path.
QString InstallYoutubeDl(const FakeProgram &steps);
QString YoutubeDlPidFile();
QString YoutubeDlArgumentsFile();
// One that prints this description of a video, as youtube-dl's JSON.
QString InstallYoutubeDlGiving(const QJsonObject &description);

// The video service's watch page of a video with this title, as the job
// reads the title from it.
QByteArray WatchPage(const QString &title);

} // namespace testsupport
