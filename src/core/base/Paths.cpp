/*
 * Builds the program's folder paths and compares paths. The folder getters go through
 * FolderOrEmpty, so a name can be appended directly to a result that is not empty. PathKey gives
 * the form on which SameFilePath rests.
 */
#include "core/base/Paths.h"

#include "platform/PlatformFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString PathDelimiter()
{
    return QString(QDir::separator());
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.endsWith(PathDelimiter()) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + PathDelimiter();
}

static QString FolderOrEmpty(const QString &path)
{
    // An empty path stays empty; with a delimiter added, an unknown folder would turn into the
    // root.
    return path.isEmpty() ? QString() : IncludeTrailingPathDelimiter(QDir::toNativeSeparators(path));
}

QString GetAppFolder()
{
    return FolderOrEmpty(QCoreApplication::applicationDirPath());
}

QString GetTempFolder()
{
    return FolderOrEmpty(QDir::tempPath());
}

QString GetSystemFolder()
{
#ifdef Q_OS_WIN
    return FolderOrEmpty(qEnvironmentVariable("SystemRoot") + QStringLiteral("/System32"));
#else
    return FolderOrEmpty(QStringLiteral("/usr/bin"));
#endif
}

QString DocumentsFolder()
{
    return FolderOrEmpty(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetJobTempFolder()
{
    return GetTempFolder() + QStringLiteral("quarrivale-") + QString::fromStdString(platform::CurrentUserTag())
        + PathDelimiter();
}

QString PrepareJobTempFolder()
{
    const QString folder = GetJobTempFolder();
    // Drops the one delimiter that GetJobTempFolder has put at the end, so the folder is passed by
    // its bare name.
    const std::string refusal = platform::MakePrivateFolder(folder.chopped(1).toStdString());
    if (refusal.empty())
        return {};
    return QString::fromStdString(refusal);
}

qsizetype MaxFileNameBytes(const QString &folder)
{
    return static_cast<qsizetype>(platform::MaxFileNameBytes(folder.toStdString()));
}

bool DirectoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool UsableOutputFolder(const QString &path)
{
    return DirectoryExists(path) && QDir::isAbsolutePath(path);
}

bool SameFilePath(const QString &one, const QString &other)
{
    return PathKey(one) == PathKey(other);
}

QString PathKey(const QString &path)
{
    // A relative path is taken from the current folder at the time of the call: in "/home/a",
    // "b/../c" gives "/home/a/c". Links are not followed, so a link and its target have different
    // keys.
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
#ifdef Q_OS_WIN
    // Names differ in case only are one name there.
    return clean.toLower();
#else
    return clean;
#endif
}

QString OwnDataPath(const QString &name)
{
    // Only names the path, with forward slashes and no trailing delimiter; nothing is created.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pellworth/Quarrivale-") + name;
}
