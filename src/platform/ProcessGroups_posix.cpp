#include "platform/ProcessGroups.h"

#include <csignal>
#include <unistd.h>

namespace platform {

void LeadOwnProcessGroup()
{
    ::setpgid(0, 0);
}

void AdoptIntoGroup(std::int64_t)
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
