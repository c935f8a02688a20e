/*
 * Finds the processes that run a given program file and ends a process by its id, through the
 * Win32 process API. The search walks a snapshot of the system's processes, asks each for its
 * image path and compares that with the wanted one. Every handle opened here is closed in the same
 * function.
 */
#include "platform/PlatformProcesses.h"
#include "platform/WideText_win.h"

#include <tlhelp32.h>

namespace platform {

const char *ExecutableSuffix()
{
    return ".exe";
}

namespace {

// Empty when the process cannot be opened or asked; the search then passes over it.
std::wstring ImagePath(DWORD id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return {};
    wchar_t path[32768];
    DWORD length = 32768;
    std::wstring image;
    if (::QueryFullProcessImageNameW(process, 0, path, &length))
        image.assign(path, length);
    ::CloseHandle(process);
    return image;
}

// As Windows compares paths: without regard to letter case, either slash.
bool SamePath(std::wstring a, std::wstring b)
{
    for (std::wstring *path : {&a, &b}) {
        for (wchar_t &c : *path) {
            if (c == L'/')
                c = L'\\';
        }
    }
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

} // namespace

bool TerminateProcess(ProcessId id)
{
    // Never our own process, never an id that cannot be a process's.
    if (id <= 0 || id > 0xFFFFFFFFLL || static_cast<DWORD>(id) == ::GetCurrentProcessId())
        return false;
    // The wait below needs SYNCHRONIZE; with PROCESS_TERMINATE alone it would fail.
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process)
        return false;
    // The leading :: picks the Win32 function, not this one. That call only starts the ending, so
    // the wait confirms it; a process still there after 5000 ms counts as not ended.
    const bool ended = ::TerminateProcess(process, 1) && ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::vector<ProcessId> ProcessesRunningImage(const std::string &executablePath)
{
    std::vector<ProcessId> found;
    const std::wstring wanted = Wide(executablePath);
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        const std::wstring image = ImagePath(entry.th32ProcessID);
        if (!image.empty() && SamePath(image, wanted))
            found.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return found;
}

} // namespace platform
