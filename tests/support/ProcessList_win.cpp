/*
 * Answers the same questions through the Windows process API, opening a handle for one query and
 * closing it again. Finding processes by program walks a snapshot of the system and looks up the
 * image path of its entries. Queries ask for limited access only, which more processes grant than
 * full access.
 */
#include "ProcessList.h"

#include <QDir>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

namespace testsupport {

namespace {
// Empty when the process cannot be opened or its path not read, so such a process matches no
// program.
QString ImagePath(DWORD id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return {};
    wchar_t path[32768];
    DWORD length = 32768;
    const bool known = ::QueryFullProcessImageNameW(process, 0, path, &length);
    ::CloseHandle(process);
    return known ? QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length))) : QString();
}
} // namespace

QList<qint64> ProcessesRunning(const QString &program)
{
    QList<qint64> ids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // Both sides use forward slashes here, and case is ignored as Windows file names do.
        if (ImagePath(entry.th32ProcessID).compare(QDir::fromNativeSeparators(program), Qt::CaseInsensitive) == 0)
            ids << entry.th32ProcessID;
    }
    ::CloseHandle(snapshot);
    return ids;
}

bool ProcessAlive(qint64 id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return false;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so opening it
    // proves nothing; the exit code decides.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

qint64 ResidentKiB(qint64 id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool known = ::GetProcessMemoryInfo(process, &counters, sizeof counters);
    ::CloseHandle(process);
    return known ? static_cast<qint64>(counters.WorkingSetSize / 1024) : 0;
}

void KillProcess(qint64 id)
{
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
    if (process) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

} // namespace testsupport
