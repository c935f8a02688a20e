#pragma once

#include <QByteArray>
#include <QString>

// Deleting, sizing, reading, replacing files and their stamped version.

// Clears a read-only state and deletes; true when the file is gone.
bool ForceDeleteFile(const QString &path);
qint64 GetFileSize64(const QString &path);
QString GetFileVersionText(const QString &executablePath);
QByteArray LoadFileAsText(const QString &path);

// Creates the file, empty, where none is: empty on success, otherwise the
// system's reason.
QString CreateEmptyFile(const QString &path);

// Whether the path names a file that may be run.
bool IsRunnableFile(const QString &path);

// Moves a damaged file out of the way, the time in its name
// ("<path>.damaged-yyyyMMdd-HHmmss"); its new path, empty when it could not.
QString SetFileAside(const QString &path);

// Puts a finished file in place of another, replacing it in one step.
// Empty on success, otherwise the system's reason.
QString ReplaceFileWith(const QString &finished, const QString &target);
