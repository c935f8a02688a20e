#pragma once

#include <string>
#include <vector>

// The rules of the application folder's youtube-dl on Windows, which runs the
// real yt-dlp for the program. Paths and command lines are UTF-8.
namespace platform {

// What follows the program's name in a Windows command line, exactly as
// written (Windows' rule: a name in double quotes ends at the next quote,
// otherwise at the first blank or tab).
std::string ArgumentsAfterProgramName(const std::string &commandLine);

// The yt-dlp to run: ours (the per-user one) when it exists, else the first
// yt-dlp.exe in the folders of the PATH; empty when there is none.
std::string ChooseYtDlp(const std::string &ours, const std::string &pathVariable,
                        bool (*exists)(const std::string &path));

// The line for a person when there is none to run, in youtube-dl's own form,
// and its reason alone. The program then ends with NoYtDlpExitCode, which
// yt-dlp itself never gives (cmd.exe's for a program it cannot find), so
// that the application tells it in its own language.
std::string NoYtDlpMessage();
std::string NoYtDlpReason();
inline constexpr int NoYtDlpExitCode = 9009;

} // namespace platform
