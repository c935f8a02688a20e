/*
 * Gives callers file operations on QString paths, most of which encode the name with
 * QFile::encodeName and pass it to the platform layer. CreateEmptyFile and ReplaceFileWith return
 * an empty string on success and a message on failure.
 */
#include "core/Files.h"

#include "platform/PlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

bool ForceDeleteFile(const QString &path)
{
    return platform::ForceDelete(QFile::encodeName(path).toStdString());
}

qint64 GetFileSize64(const QString &path)
{
    return platform::FileSize(QFile::encodeName(path).toStdString());
}

QString GetFileVersionText(const QString &executablePath)
{
    const std::string version = platform::FileVersion(QFile::encodeName(executablePath).toStdString());
    // An unknown version becomes a single space, so testing the result with isEmpty does not
    // detect it.
    return version.empty() ? QStringLiteral(" ") : QString::fromStdString(version);
}

QByteArray LoadFileAsText(const QString &path)
{
    return QByteArray::fromStdString(platform::ReadWhileShared(QFile::encodeName(path).toStdString()));
}

QString CreateEmptyFile(const QString &path)
{
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so existing contents are never truncated.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    return QStringLiteral("Cannot write into the folder \"%1\": %2")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), file.errorString());
}

QString ReplaceFileWith(const QString &finished, const QString &target)
{
    std::error_code error;
    // An existing target is replaced by the rename. With the error argument a failure is returned,
    // not thrown.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(finished).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (!error)
        return {};
    return QStringLiteral("Cannot replace the file \"%1\": %2")
        .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(error.message()));
}
