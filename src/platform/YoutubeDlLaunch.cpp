/*
 * Splits a Windows command line after the program's name, finds the yt-dlp to run and words the
 * error for when there is none. The functions work on plain strings, and the file test is handed
 * in by the caller.
 */
#include "platform/YoutubeDlLaunch.h"

namespace platform {

std::string ArgumentsAfterProgramName(const std::string &commandLine)
{
    std::size_t at = 0;
    // For "C:\a b\x.exe" -U, written with those quotes, the name ends at the second quote and -U
    // is left. Without a closing quote the whole line counts as the name and nothing is left.
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t closing = commandLine.find('"', 1);
        at = closing == std::string::npos ? commandLine.size() : closing + 1;
    } else {
        at = commandLine.find_first_of(" \t");
        if (at == std::string::npos)
            at = commandLine.size();
    }
    while (at < commandLine.size() && (commandLine[at] == ' ' || commandLine[at] == '\t'))
        ++at;
    return commandLine.substr(at);
}

std::string ChooseYtDlp(const std::string &ours, const std::string &pathVariable,
                        bool (*exists)(const std::string &path))
{
    if (!ours.empty() && exists(ours))
        return ours;
    std::size_t start = 0;
    // At the last folder end is the text's size, so start becomes size + 1 and the loop stops. An
    // empty PATH gives one round with an empty folder, which is skipped.
    while (start <= pathVariable.size()) {
        std::size_t end = pathVariable.find(';', start);
        if (end == std::string::npos)
            end = pathVariable.size();
        std::string folder = pathVariable.substr(start, end - start);
        // A folder may be written in quotes.
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty()) {
            if (folder.back() != '\\' && folder.back() != '/')
                folder += '\\';
            if (exists(folder + "yt-dlp.exe"))
                return folder + "yt-dlp.exe";
        }
        start = end + 1;
    }
    return {};
}

std::string NoYtDlpReason()
{
    return "No yt-dlp was found. In Quarrivale, open Menu > Settings and press \"Update youtube-dl\", "
           "or put yt-dlp.exe into a folder on the PATH.";
}

std::string NoYtDlpMessage()
{
    return "ERROR: " + NoYtDlpReason();
}

} // namespace platform
