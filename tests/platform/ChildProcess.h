#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starting and watching helper processes in the platform layer's tests.
namespace childprocess {

// Starts the program with the arguments; with ownGroup it is started the way
// the program starts youtube-dl and FFmpeg (its own group, adopted into it).
// The process id, or 0 when it could not start.
std::int64_t Start(const std::string &program, const std::vector<std::string> &arguments, bool ownGroup);

// Whether the process still runs (an ended one that nobody reaped does not).
bool Alive(std::int64_t id);

// Waits up to the time for the process to end; true when it has.
bool WaitForEnd(std::int64_t id, int milliseconds);

// This program's own file.
std::string OwnProgram();

} // namespace childprocess
