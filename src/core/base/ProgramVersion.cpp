/*
 * Runs a program with "--version" and caches the first line of its output under the program's
 * path. A cached line, whether read or put in by hand, is answered without starting the program
 * again.
 */
#include "core/base/ProgramVersion.h"

#include "core/base/ConsoleRun.h"

#include <QDir>
#include <QHash>
#include <QTimer>

namespace {

constexpr int VersionWaitMs = 15000;

QHash<QString, QString> &Lines()
{
    static QHash<QString, QString> lines;
    return lines;
}

} // namespace

void ReadProgramVersionLine(const QString &program, QObject *context, std::function<void(const QString &)> done)
{
    if (Lines().contains(program)) {
        // Deferred even though the line is known, so done never runs before this function has
        // returned.
        QTimer::singleShot(0, context, [line = Lines().value(program), done] { done(line); });
        return;
    }
    auto *run = new ConsoleRun(context);
    run->SeparateErrors();
    QObject::connect(run, &ConsoleRun::Finished, context, [run, program, done](const QString &output) {
        const QString line = output.section(QLatin1Char('\n'), 0, 0).trimmed();
        // An empty line is stored too, so a program that gave no answer is not started again.
        Lines().insert(program, line);
        // Deleted later, since run is still sending the signal that called this.
        run->deleteLater();
        done(line);
    });
    run->Start(program, {QStringLiteral("--version")}, QDir::tempPath());
    // A program that never answers is given up on, and has no version.
    QTimer::singleShot(VersionWaitMs, run, [run] { run->Stop(); });
}

QString KnownProgramVersionLine(const QString &program)
{
    return Lines().value(program);
}

void RememberProgramVersionLine(const QString &program, const QString &line)
{
    Lines().insert(program, line);
}
