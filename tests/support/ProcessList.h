#pragma once

#include <QList>
#include <QString>

namespace testsupport {

// The ids of the running processes started from this program file.
QList<qint64> ProcessesRunning(const QString &program);

// Whether the process with this id still runs (an ended one that nobody has
// reaped runs no more).
bool ProcessAlive(qint64 id);

// The process's memory in use (its resident set), in KiB; 0 when unknown.
qint64 ResidentKiB(qint64 id);

// Ends the process at once, as a crash would.
void KillProcess(qint64 id);

} // namespace testsupport
