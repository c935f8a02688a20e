#include "core/ProcessTree.h"

#include "platform/ProcessGroups.h"

#include <QProcess>

void StartAsProcessTree(QProcess &process)
{
#ifdef Q_OS_UNIX
    // Only there can code run in the child before its program does.
    process.setChildProcessModifier([] { platform::LeadOwnProcessGroup(); });
#endif
    QObject::connect(&process, &QProcess::started, &process,
                     [&process] { platform::AdoptIntoGroup(process.processId()); });
}

void EndProcessTree(QProcess &process)
{
    EndProcessGroupOf(process);
    process.waitForFinished(5000);
}

void EndProcessGroupOf(QProcess &process)
{
    platform::EndProcessGroup(process.processId());
    process.kill();
}
