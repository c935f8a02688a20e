/*
 * Decides which youtube-dl program runs and remembers what version each one reported. The choice
 * prefers a runnable file in our own data folder and falls back on the application's. Versions sit
 * in one table keyed by program path, which ReadYoutubeDlVersion fills by running the program and
 * RememberYoutubeDlVersion overwrites after a replacement. The table lasts as long as the process
 * and has no lock, so its users must share a thread.
 */
#include "core/YoutubeDlChoice.h"

#include "core/Paths.h"
#include "core/Processes.h"
#include "core/StreamAddress.h"
#include "core/YoutubeDlRelease.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int VersionWaitMs = 15000;

bool IsRunnableFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

QHash<QString, QString> &Versions()
{
    static QHash<QString, QString> versions;
    return versions;
}

// The first line of what "--version" printed, when it is a plain version.
QString VersionFromOutput(const QString &output)
{
    // Trimming also drops the carriage return of a Windows line end. "2000.01.02\r\nmore" gives
    // "2000.01.02", while a first line such as "usage: program" has a space and gives an empty
    // version.
    const QString line = output.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.size() <= 40 && !line.contains(QLatin1Char(' ')) ? line : QString();
}

} // namespace

QString OwnYoutubeDlFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quarrivale/ytdl/");
}

QString OwnYoutubeDlProgram()
{
    return OwnYoutubeDlFolder() + YoutubeDlAssetName();
}

QString YoutubeDlToRun()
{
    return IsRunnableFile(OwnYoutubeDlProgram()) ? OwnYoutubeDlProgram() : YoutubeDlProgram();
}

QString YoutubeDlInUse()
{
    // Ours, when the job runs it; else whom the application folder's youtube-dl runs.
    if (const QString toRun = YoutubeDlToRun(); toRun != YoutubeDlProgram())
        return toRun;
    // Both paths are compared in canonical form, so a link on the search path that leads back to
    // the application's own file is not taken for another program.
    const QString launcher = QFileInfo(YoutubeDlProgram()).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(YoutubeDlAssetName().section(QLatin1Char('.'), 0, 0));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() != launcher)
        return found;
    return YoutubeDlProgram();
}

void ReadYoutubeDlVersion(const QString &program, QObject *context, std::function<void(const QString &)> done)
{
    // An empty version is an entry too, hence contains(): a program that gave no version is not
    // run again. The answer is still queued, so done is not called before this function returns.
    if (Versions().contains(program)) {
        QTimer::singleShot(0, context, [version = Versions().value(program), done] { done(version); });
        return;
    }
    auto *run = new ConsoleRun(context);
    run->SeparateErrors();
    QObject::connect(run, &ConsoleRun::Finished, context, [run, program, done](const QString &output) {
        const QString version = VersionFromOutput(output);
        Versions().insert(program, version);
        run->deleteLater();
        done(version);
    });
    run->Start(program, {QStringLiteral("--version")}, QDir::tempPath());
    // A program that never answers is given up on, and has no version.
    QTimer::singleShot(VersionWaitMs, run, [run] { run->Stop(); });
}

QString KnownYoutubeDlVersion(const QString &program)
{
    return Versions().value(program);
}

void RememberYoutubeDlVersion(const QString &program, const QString &version)
{
    Versions().insert(program, version);
}
