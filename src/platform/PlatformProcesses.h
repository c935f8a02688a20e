#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Process operations that differ per platform. Paths are UTF-8.
namespace platform {

using ProcessId = std::int64_t;

// What the system's program files end with: ".exe" on Windows, nothing on POSIX.
const char *ExecutableSuffix();

// Ends the process at once; true when it was ended.
bool TerminateProcess(ProcessId id);

// Ids of the running processes whose executable is exactly this file.
std::vector<ProcessId> ProcessesRunningImage(const std::string &executablePath);

} // namespace platform
