#pragma once

#include <QString>

// Ending processes: one by id, or every process running a given program file.
bool KillProcess(qint64 processId);
void KillProcessesByPath(const QString &executablePath);

// A program's file name in this system's form: "ffmpeg" or "ffmpeg.exe".
QString ProgramFileName(const QString &baseName);
