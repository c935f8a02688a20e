#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>

namespace bench {

// Peak resident memory in KiB of this process (RUSAGE_SELF) or of the
// largest child so far (RUSAGE_CHILDREN).
inline long PeakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Runs an outside program to its end with its output discarded; its time in
// seconds, or -1 when it failed.
inline double RunTool(const QString &program, const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return clock.elapsed() / 1000.0;
}

} // namespace bench
