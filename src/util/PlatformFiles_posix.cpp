/*
 * Deletes, measures and reads files with plain POSIX calls, keeping no state between them.
 */
#include "util/PlatformFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ForceDelete(const std::string &path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as a file to
    // delete.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    // chmod follows links and would change the target's mode, so links are left out. The mask
    // drops the file type bits from the mode.
    if (!S_ISLNK(info.st_mode))
        ::chmod(path.c_str(), (info.st_mode | S_IWUSR) & 07777);
    ::unlink(path.c_str());
    // Looking again, instead of trusting unlink's result, also accepts a file that someone else
    // removed in the meantime.
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::int64_t FileSize(const std::string &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::string ReadWhileShared(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[65536];
    // Reads until the end is reached instead of asking for the size first, since the file may grow
    // meanwhile. A read interrupted by a signal is repeated.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

} // namespace platform
