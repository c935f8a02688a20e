/*
 * Decides which yt-dlp a job runs and which one to name to a person, and reads its version. Our
 * own copy wins whenever it is a runnable file; otherwise the application folder's launcher is
 * used. The choice is looked up afresh at each call, so a copy put in place later is picked up by
 * the next one.
 */
#include "core/youtubedl/YoutubeDlChoice.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/base/ProgramVersion.h"
#include "core/youtubedl/YoutubeDlRelease.h"
#include "core/youtubedl/YoutubeDlRun.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The first line of what "--version" printed, when it is a plain version.
QString VersionFromOutput(const QString &output)
{
    // Trimming also drops the carriage return of a Windows line end. A line with a space in it,
    // such as an error message, or one over 40 characters gives an empty version.
    const QString line = output.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.size() <= 40 && !line.contains(QLatin1Char(' ')) ? line : QString();
}

} // namespace

QString OwnYoutubeDlFolder()
{
    // The slash at the end is needed: OwnYoutubeDlProgram appends the file name directly.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quarrivale/ytdl/");
}

QString OwnYoutubeDlProgram()
{
    return OwnYoutubeDlFolder() + ProgramFileName(QStringLiteral("yt-dlp"));
}

QString YoutubeDlToRun()
{
    return IsRunnableFile(OwnYoutubeDlProgram()) ? OwnYoutubeDlProgram() : YoutubeDlProgram();
}

Message YoutubeDlToRunMissing()
{
    return YoutubeDlToRun() == YoutubeDlProgram() ? YoutubeDlMissing() : Message();
}

QString YoutubeDlInUse()
{
    // Ours, when the job runs it; else whom the application folder's youtube-dl runs.
    if (const QString toRun = YoutubeDlToRun(); toRun != YoutubeDlProgram())
        return toRun;
    // Canonical paths see through symbolic links, so a yt-dlp on the PATH that is a link to the
    // launcher is not taken for another program.
    const QString launcher = QFileInfo(YoutubeDlProgram()).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() != launcher)
        return found;
    return YoutubeDlProgram();
}

void ReadYoutubeDlVersion(const QString &program, QObject *context, std::function<void(const QString &)> done)
{
    ReadProgramVersionLine(program, context, [done](const QString &line) { done(VersionFromOutput(line)); });
}

QString KnownYoutubeDlVersion(const QString &program)
{
    // The cache holds the raw line, so it passes the same test as a fresh reading.
    return VersionFromOutput(KnownProgramVersionLine(program));
}

void RememberYoutubeDlVersion(const QString &program, const QString &version)
{
    RememberProgramVersionLine(program, version);
}
