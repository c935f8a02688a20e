#pragma once

#include <cstddef>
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

// Makes sure the folder exists, is a real folder (not a link), belongs to
// this user and is open to nobody else, creating it when missing. Empty on
// success, otherwise why the folder cannot be used.
std::string MakePrivateFolder(const std::string &path);

// A short text that tells this user's account apart from others on the machine.
std::string CurrentUserTag();

// The longest file name, in bytes of its encoded form, that the file system
// holding the folder accepts.
std::size_t MaxFileNameBytes(const std::string &folder);

// The printable characters the file system refuses in a file's name.
const char *CharactersRefusedInNames();

// Whether a name (its part before the first dot, without the blanks and dots
// that end it) names a device rather than a file: CON, PRN, AUX, NUL, COM0-9,
// LPT0-9 and COM or LPT with a superscript 1, 2 or 3 (UTF-8) on Windows, in
// any case; nothing elsewhere.
bool NamesDevice(const std::string &name);

} // namespace platform
