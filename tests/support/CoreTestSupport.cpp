/*
 * File and text helpers for the core tests: they write and read whole files and list what a folder
 * still holds. Writing fails loudly with an exception, while reading and listing give empty
 * results.
 */
#include "CoreTestSupport.h"

#include "core/base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

#include <stdexcept>

namespace testsupport {

QByteArray Utf16LeWithBom(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

void WriteWholeFile(const QString &path, const QByteArray &content)
{
    // Missing parent folders are made first, so tests can write to a nested path directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write a test file");
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Gives for example "job-7: a.tmp,b.tmp; job-8: ", and an empty text when no folder is left.
QString JobFoldersLeft()
{
    // With what each holds: the file left tells whose clean-up failed.
    QStringList left;
    const QDir temp(GetJobTempFolder());
    for (const QString &folder : temp.entryList({QStringLiteral("job-*")}, QDir::Dirs | QDir::Hidden))
        left << folder + QStringLiteral(": ")
                + QDir(temp.filePath(folder)).entryList(QDir::Files | QDir::Hidden).join(u',');
    return left.join(QStringLiteral("; "));
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
