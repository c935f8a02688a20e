#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Reads the first line of a program's "--version" once per run and keeps it;
// calls back with it (empty when the program cannot tell) from the event loop.
void ReadProgramVersionLine(const QString &program, QObject *context, std::function<void(const QString &line)> done);
// What the cache knows of a program: its line, or empty.
QString KnownProgramVersionLine(const QString &program);
// Put in place of a program's cached line (after an update).
void RememberProgramVersionLine(const QString &program, const QString &line);
