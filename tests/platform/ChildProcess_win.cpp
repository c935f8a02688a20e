/*
 * Starts helper processes with CreateProcessW and follows them by id. Start closes both handles it
 * receives, so Alive and WaitForEnd each open the process anew, with only the right they need.
 */
#include "ChildProcess.h"
#include "platform/ProcessGroups.h"
#include "platform/WideText_win.h"

namespace childprocess {

namespace {

// Quoted as Windows programs split their command line.
std::wstring Quoted(const std::wstring &argument)
{
    // The text a"b becomes "a\"b", and an empty argument stays visible as a pair of quotes.
    std::wstring quoted = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

} // namespace

std::int64_t Start(const std::string &program, const std::vector<std::string> &arguments, bool ownGroup)
{
    // The program's name goes first, because the started program takes the first part as its own
    // name.
    std::wstring commandLine = Quoted(platform::Wide(program));
    for (const std::string &argument : arguments)
        commandLine += L" " + Quoted(platform::Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!::CreateProcessW(platform::Wide(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return 0;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (ownGroup)
        platform::AdoptIntoGroup(process.dwProcessId);
    return process.dwProcessId;
}

bool Alive(std::int64_t id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return false;
    DWORD code = 0;
    // An ended process can still be opened while somebody holds a handle to it, so the exit code
    // decides.
    const bool alive = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return alive;
}

bool WaitForEnd(std::int64_t id, int milliseconds)
{
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    // An id that cannot be opened counts as ended.
    if (!process)
        return true;
    const bool ended = ::WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::string OwnProgram()
{
    wchar_t path[32768];
    // The length leaves out the closing null and is 0 on failure, which gives an empty text.
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    return platform::Utf8(std::wstring(path, length));
}

} // namespace childprocess
