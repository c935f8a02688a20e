/*
 * Starts helper processes with fork and execv, and tells from waitpid and /proc whether they still
 * run. Start hands back the bare process id and nothing else is kept, so Alive and WaitForEnd work
 * on the id alone, also for processes this program did not start.
 */
#include "ChildProcess.h"
#include "platform/ProcessGroups.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace childprocess {

std::int64_t Start(const std::string &program, const std::vector<std::string> &arguments, bool ownGroup)
{
    // Built before the fork, so the child does not allocate for it; the pointers borrow from the
    // two parameters.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        if (ownGroup)
            platform::LeadOwnProcessGroup();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (ownGroup)
        platform::AdoptIntoGroup(child);
    return child;
}

bool Alive(std::int64_t id)
{
    // Our own children are reaped here; others are looked up in /proc.
    int status = 0;
    // Gives 0 for a running child and -1 for a stranger or a child already reaped; both go on to
    // /proc.
    if (::waitpid(static_cast<pid_t>(id), &status, WNOHANG) == id)
        return false;
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state))
        return false;
    return state != "Z" && state != "X";
}

bool WaitForEnd(std::int64_t id, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (!Alive(id))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches an end during the last sleep, and is the only look when the time is 0.
    return !Alive(id);
}

std::string OwnProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

} // namespace childprocess
