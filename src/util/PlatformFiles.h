#pragma once

#include <cstdint>
#include <string>

// File operations that differ per platform. Paths are UTF-8.
namespace platform {

// Clears the read-only state and deletes; true when the file is gone afterwards.
bool ForceDelete(const std::string &path);

// Size from the directory entry, -1 when nothing is found.
std::int64_t FileSize(const std::string &path);

// All bytes of a file that another process may still be writing; empty when
// the file is missing or unreadable.
std::string ReadWhileShared(const std::string &path);

// The executable's stamped file version as "a.b.c.d", or empty when it has none.
std::string FileVersion(const std::string &path);

} // namespace platform
