/*
 * Answers questions about processes from the /proc file system and ends them with a signal.
 * Nothing is kept between calls, so an answer holds only for the moment it was read.
 */
#include "ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace testsupport {

QList<qint64> ProcessesRunning(const QString &program)
{
    QList<qint64> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // An entry without a readable exe link yields an empty target, which matches no real
        // program path.
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == program)
            ids << entry.toLongLong();
    }
    return ids;
}

bool ProcessAlive(qint64 id)
{
    if (id <= 0)
        return false;
    // This sandbox's first process may not reap orphans: a zombie has ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    // The name stands in parentheses and may itself hold spaces or ')', so the last one counts: in
    // "12 (a) b) S 1" the state S follows two characters after it.
    const qsizetype nameEnd = fields.lastIndexOf(')');
    const char state = nameEnd >= 0 && nameEnd + 2 < fields.size() ? fields.at(nameEnd + 2) : '?';
    return state != 'Z' && state != 'X';
}

qint64 ResidentKiB(qint64 id)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void KillProcess(qint64 id)
{
    ::kill(static_cast<pid_t>(id), SIGKILL);
}

} // namespace testsupport
