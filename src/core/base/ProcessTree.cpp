#include "core/base/ProcessTree.h"

#include "platform/ProcessGroups.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

void StartAsProcessTree(QProcess &process)
{
#ifdef Q_OS_UNIX
    // Only there can code run in the child before its program does.
    const qint64 parent = QCoreApplication::applicationPid();
    process.setChildProcessModifier([parent] {
        platform::LeadOwnProcessGroup();
        platform::EndWithParent(parent);
    });
#endif
    // The id is gone from the process once it has finished.
    const auto child = std::make_shared<qint64>(0);
    QObject::connect(&process, &QProcess::started, &process, [&process, child] {
        *child = process.processId();
        platform::AdoptIntoGroup(*child);
    });
    QObject::connect(&process, &QProcess::finished, &process, [child] { platform::ForgetGroup(*child); });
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
