/*
 * File helpers that pass deleting, sizing, version reading and shared reading to the platform
 * layer and do the rest with Qt and std::filesystem. Failures come back in the return value, as a
 * reason or an empty result.
 */
#include "core/base/Files.h"

#include "platform/PlatformFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace {
// A path for std::filesystem, from UTF-8 on every system (a narrow string
// would mean the ANSI code page on Windows).
std::filesystem::path FileSystemPath(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t *>(utf8.constData()), utf8.size()));
}
} // namespace

bool ForceDeleteFile(const QString &path)
{
    return platform::ForceDelete(path.toStdString());
}

qint64 GetFileSize64(const QString &path)
{
    return platform::FileSize(path.toStdString());
}

QString GetFileVersionText(const QString &executablePath)
{
    const std::string version = platform::FileVersion(executablePath.toStdString());
    // A file without a version gives a single space, not an empty string, so callers cannot test
    // for it with isEmpty().
    return version.empty() ? QStringLiteral(" ") : QString::fromStdString(version);
}

QByteArray LoadFileAsText(const QString &path)
{
    return QByteArray::fromStdString(platform::ReadWhileShared(path.toStdString()));
}

QString CreateEmptyFile(const QString &path)
{
    QFile file(path);
    // NewOnly makes opening fail when the file exists, so existing contents are never truncated.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    return file.errorString();
}

QString ReplaceFileWith(const QString &finished, const QString &target)
{
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target. Both paths must be on the same file
    // system.
    std::filesystem::rename(FileSystemPath(finished), FileSystemPath(target), error);
    if (!error)
        return {};
    return QString::fromLocal8Bit(error.message());
}

QString SetFileAside(const QString &path)
{
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite, so a file set aside within the same second has to go
    // first.
    QFile::remove(aside);
    return QFile::rename(path, aside) ? aside : QString();
}

bool IsRunnableFile(const QString &path)
{
    const QFileInfo file(path);
    return !path.isEmpty() && file.isFile() && file.isExecutable();
}
