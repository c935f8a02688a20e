#include "core/ProcessTree.h"

#include "platform/ProcessGroups.h"

#include <QProcess>

void StartAsProcessTree(QProcess &process)
{
    process.setChildProcessModifier([] { platform::LeadOwnProcessGroup(); });
}

void EndProcessTree(QProcess &process)
{
    platform::EndProcessGroup(process.processId());
    process.kill();
    process.waitForFinished(5000);
}
