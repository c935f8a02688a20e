#pragma once

#include <cstdint>

// Ending a started child together with everything it starts. Plain C++.
namespace platform {

// Called in a new child before it runs its program: the child becomes the
// leader of a group that its own children join.
void LeadOwnProcessGroup();

// Ends at once every process of the group that the child leads.
void EndProcessGroup(std::int64_t leaderId);

} // namespace platform
