#pragma once

#include <cstdint>

// Ending a started child together with everything it starts. Plain C++.
namespace platform {

// Called in a new child before it runs its program, where the system allows
// that (POSIX): the child becomes the leader of a group that its own
// children join.
void LeadOwnProcessGroup();

// Called in a new child before it runs its program, where the system allows
// that (Linux): the child is killed when the parent (this id) ends, also by a
// crash or a kill; it ends at once when the parent has gone already.
void EndWithParent(std::int64_t parentId);

// Called by the parent once the child has started: on Windows the child is
// put into a job object, which every process it starts later joins; on POSIX
// the child already leads its group.
void AdoptIntoGroup(std::int64_t childId);

// Ends at once every process of the child's group (or job).
void EndProcessGroup(std::int64_t childId);

// The child has ended by itself: what it holds for the child is let go (on
// Windows the job, which ends whatever the child left running; unless a new
// child that was given the same id runs in it).
void ForgetGroup(std::int64_t childId);

} // namespace platform
