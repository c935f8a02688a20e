/*
 * Builds the path and command line of the application folder's youtube-dl, and picks errors and
 * warnings out of the text it printed. No process is started here and no state is kept between
 * calls. DescriptionRefusal takes the failure reason first and turns to the warnings only when
 * that is empty.
 */
#include "core/youtubedl/YoutubeDlRun.h"

#include "core/base/Paths.h"
#include "core/base/Processes.h"

#include <QFileInfo>

QString YoutubeDlFolder()
{
    return GetAppFolder() + QStringLiteral("ytdl") + PathDelimiter();
}

QString YoutubeDlProgram()
{
    return YoutubeDlFolder() + ProgramFileName(QStringLiteral("youtube-dl"));
}

Message YoutubeDlMissing()
{
    if (!QFileInfo(YoutubeDlFolder()).isDir())
        return {Texts::YoutubeDlFolderMissing, {YoutubeDlFolder()}};
    // Also false for an absent file, so one test covers both cases.
    if (!QFileInfo(YoutubeDlProgram()).isExecutable())
        return {Texts::YoutubeDlProgramMissing, {YoutubeDlProgram()}};
    return {};
}

QString YoutubeDlFailureReason(const QString &output)
{
    static const QString prefix = QStringLiteral("ERROR:");
    QString reason;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Each match overwrites the last: "ERROR: a" then "ERROR: b" gives "b". Trimming first
        // drops indentation and a Windows line's carriage return.
        if (trimmed.startsWith(prefix))
            reason = trimmed.mid(prefix.size());
    }
    return reason.simplified();
}

QString YoutubeDlWarnings(const QString &output)
{
    static const QString prefix = QStringLiteral("WARNING:");
    QStringList warnings;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(prefix))
            warnings << trimmed.mid(prefix.size()).simplified();
    }
    return warnings.join(QLatin1Char('\n'));
}

QStringList DescriptionArguments(const QString &link, const QString &formatSelector, const QString &cookiesBrowser,
                                 const QString &formatSort)
{
    QStringList arguments{QStringLiteral("--dump-single-json"), QStringLiteral("--no-playlist"),
                          QStringLiteral("--format"), formatSelector};
    if (!formatSort.isEmpty())
        arguments << QStringLiteral("--format-sort") << formatSort;
    if (!cookiesBrowser.isEmpty())
        arguments << QStringLiteral("--cookies-from-browser") << cookiesBrowser;
    // Options must be added above this: after "--" even "-abc" is read as a link.
    arguments << QStringLiteral("--") << link;
    return arguments;
}
