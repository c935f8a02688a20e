#pragma once

#include <QString>

// Folders and paths: the program's own, the user's, the job's temporary one.
// None of these shows a message; each reports through its result.

QString PathDelimiter();
QString IncludeTrailingPathDelimiter(const QString &path);

QString GetAppFolder();
QString GetTempFolder();
QString GetSystemFolder();
// The user's documents folder, with trailing delimiter; empty when unknown.
QString DocumentsFolder();
// One of our own files (or folders) beside the settings, per user:
// "<config>/Pellworth/Quarrivale-<name>".
QString OwnDataPath(const QString &name);

// The download job's own folder inside the temp folder, private to this user,
// with trailing delimiter; and making sure it exists and is private: empty
// then, otherwise the system's reason why it cannot be used.
QString GetJobTempFolder();
QString PrepareJobTempFolder();

// The longest file name the file system holding the folder accepts, counted
// in bytes of the name's encoded form.
qsizetype MaxFileNameBytes(const QString &folder);

// Whether two paths name the same file as the system compares names
// (Windows ignores case), after "." and ".." and doubled delimiters.
bool SameFilePath(const QString &one, const QString &other);
// The path, absolute and cleaned, in the form two paths of one file share.
QString PathKey(const QString &path);

// Whether the path names an existing folder; an empty path does not.
bool DirectoryExists(const QString &path);

// Whether the output can go there: an existing folder given from the root,
// since a relative one would mean the encoder's own working folder.
bool UsableOutputFolder(const QString &path);
