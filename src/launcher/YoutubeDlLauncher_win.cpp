// The application folder's youtube-dl.exe: runs the real yt-dlp (ours, else
// the first on the PATH) with our own arguments exactly as given, on our
// standard handles, and passes its exit code back.
#include "platform/WideText_win.h"
#include "platform/YoutubeDlLaunch.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

bool FileExists(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(platform::Wide(path).c_str());
    // A folder of that name does not count as a program.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Environment(const wchar_t *name)
{
    // Without a buffer the call gives the size including the ending null, or 0 for a variable that
    // is not set.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    // With a buffer it gives the length without the null, so the resize drops it: "C:\X" asks for
    // 5 and ends at 4.
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return platform::Utf8(value);
}

} // namespace

int main()
{
    const std::string localAppData = Environment(L"LOCALAPPDATA");
    // Without the variable this stays empty, rather than becoming a path from the root of the
    // current drive.
    const std::string ours = localAppData.empty() ? std::string() : localAppData + "\\Quarrivale\\ytdl\\yt-dlp.exe";
    const std::string program = platform::ChooseYtDlp(ours, Environment(L"PATH"), FileExists);
    if (program.empty()) {
        std::fprintf(stderr, "%s\n", platform::NoYtDlpMessage().c_str());
        return platform::NoYtDlpExitCode;
    }
    const std::string arguments = platform::ArgumentsAfterProgramName(platform::Utf8(GetCommandLineW()));
    // The quotes keep a path with blanks in one piece: "C:\My Apps\yt-dlp.exe" -f best. The string
    // is not const because CreateProcessW may write into the buffer.
    std::wstring commandLine = platform::Wide("\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The program is also named on its own, so Windows need not work it out from the command line.
    // TRUE lets the child inherit the handles set above.
    if (!CreateProcessW(platform::Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "ERROR: %s cannot be started (error %lu).\n", program.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1, a failure, if the exit code cannot be read.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
