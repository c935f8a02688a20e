/*
 * Ends processes by id or by program file, leaving the system's part to the platform layer.
 */
#include "core/base/Processes.h"

#include "platform/PlatformProcesses.h"

#include <QDir>
#include <QFile>

bool KillProcess(qint64 processId)
{
    return platform::TerminateProcess(processId);
}

void KillProcessesByPath(const QString &executablePath)
{
    // Qt's form with "/" is what the platform function is given, on Windows too.
    const std::string path = QDir::fromNativeSeparators(executablePath).toStdString();
    for (platform::ProcessId id : platform::ProcessesRunningImage(path))
        KillProcess(id);
}

QString ProgramFileName(const QString &baseName)
{
    return baseName + QString::fromLatin1(platform::ExecutableSuffix());
}
