#include "platform/PlatformProcesses.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <limits>
#include <unistd.h>

namespace platform {

const char *ExecutableSuffix()
{
    return "";
}

bool TerminateProcess(ProcessId id)
{
    // 0 and negative ids signal whole groups, -1 every process; an id beyond
    // pid_t would wrap into one of those.
    if (id <= 0 || id > std::numeric_limits<pid_t>::max() || id == ::getpid())
        return false;
    return ::kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

static std::string ExecutableOf(const char *pidText)
{
    const std::string link = std::string("/proc/") + pidText + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
        return {};
    return std::string(target, static_cast<std::size_t>(length));
}

std::vector<ProcessId> ProcessesRunningImage(const std::string &executablePath)
{
    std::vector<ProcessId> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (id <= 0 || *end != '\0')
            continue;
        // A process we may not inspect is skipped.
        if (ExecutableOf(entry->d_name) == executablePath)
            found.push_back(id);
    }
    ::closedir(proc);
    return found;
}

} // namespace platform
