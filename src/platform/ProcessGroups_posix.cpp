#include "platform/ProcessGroups.h"

#include <csignal>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform {

void LeadOwnProcessGroup()
{
    ::setpgid(0, 0);
}

void EndWithParent([[maybe_unused]] std::int64_t parentId)
{
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the signal was asked for.
    if (::getppid() != static_cast<pid_t>(parentId))
        ::_exit(127);
#endif
}

void AdoptIntoGroup(std::int64_t)
{
}

void ForgetGroup(std::int64_t)
{
}

void EndProcessGroup(std::int64_t leaderId)
{
    // Only a real child's group: 0 or a negative id would signal our own
    // group or every process.
    if (leaderId > 0)
        ::kill(-static_cast<pid_t>(leaderId), SIGKILL);
}

} // namespace platform
