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

// Whether the path names an existing folder; an empty path does not.
bool DirectoryExists(const QString &path);
bool ForceDeleteFile(const QString &path);
qint64 GetFileSize64(const QString &path);
QString GetFileVersionText(const QString &executablePath);
QByteArray LoadFileAsText(const QString &path);

bool KillProcess(qint64 processId);
void KillProcessesByPath(const QString &executablePath);

void WaitWithMessages(int milliseconds);

int TimeToSeconds(const QString &time);
QString ExtractBetween(const QString &text, const QString &startMarker, const QString &endMarker);
QString LastLines(const QString &text, int count);
QString FormatByteSize(qint32 bytes);
