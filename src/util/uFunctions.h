#pragma once

#include <QByteArray>
#include <QString>

// Shared file, folder, process, timing and text helpers. None of them shows a
// message; each reports through its result.

// Shell folder number of the user's documents folder.
inline constexpr int CSIDL_PERSONAL = 5;

QString PathDelimiter();
QString IncludeTrailingPathDelimiter(const QString &path);

QString GetAppFolder();
QString GetTempFolder();
QString GetSystemFolder();
QString GetSpecialFolder(int csidl);

// The download job's own folder inside the temp folder, private to this user,
// with trailing delimiter; and making sure it exists and is private: empty
// then, otherwise why it cannot be used.
QString GetJobTempFolder();
QString PrepareJobTempFolder();

// The longest file name the file system holding the folder accepts, counted
// in bytes of the name's encoded form.
qsizetype MaxFileNameBytes(const QString &folder);

// Whether the path names an existing folder; an empty path does not.
bool DirectoryExists(const QString &path);
bool ForceDeleteFile(const QString &path);
qint64 GetFileSize64(const QString &path);
QString GetFileVersionText(const QString &executablePath);
QByteArray LoadFileAsText(const QString &path);

bool KillProcess(qint64 processId);
void KillProcessesByPath(const QString &executablePath);

// Sleeps until an event comes or the time is up, and handles what came.
void WaitForEvents(int milliseconds);
// Handles events for this long, sleeping between them; pending events are
// handled at least once.
void WaitWithMessages(int milliseconds);

int TimeToSeconds(const QString &time);
QString ExtractBetween(const QString &text, const QString &startMarker, const QString &endMarker);
QString LastLines(const QString &text, int count);
QString FormatByteSize(qint32 bytes);
