#include "util/ProcessTree.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

void StartAsProcessTree(QProcess &process)
{
    // The child leads a process group of its own, which its children join.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void EndProcessTree(QProcess &process)
{
    const qint64 id = process.processId();
    if (id > 0)
        ::kill(-static_cast<pid_t>(id), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}
