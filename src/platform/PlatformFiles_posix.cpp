/*
 * Carries out the file operations with direct POSIX calls and keeps no state between them.
 * Failures come back as each function's own return value, with errno read before a later call can
 * overwrite it.
 */
#include "platform/PlatformFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ForceDelete(const std::string &path)
{
    struct stat info {};
    // lstat looks at a link itself, so a dangling link still counts as present. The chmod is left
    // out for links because it would change the target's mode.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISLNK(info.st_mode))
        ::chmod(path.c_str(), (info.st_mode | S_IWUSR) & 07777);
    ::unlink(path.c_str());
    // A second look decides, not unlink's result, so a file that something else removed meanwhile
    // counts as gone.
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::int64_t FileSize(const std::string &path)
{
    struct stat info {};
    // stat follows links: a link gives its target's size, a dangling one -1.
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
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte came; it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

std::string MakePrivateFolder(const std::string &path)
{
    // Something already at the path is no failure yet; the checks on the opened descriptor decide.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::strerror(errno);
    // Opened without following a link, so the checks and the repair below
    // act on the very folder that was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? "it is not a folder" : std::strerror(errno);
    struct stat info {};
    // Stays empty when all is well. The owner is checked before the mode is touched: 0755 has 055
    // open to others and is reset to 0700, while 0700 is left alone.
    std::string refusal;
    if (::fstat(fd, &info) != 0)
        refusal = std::strerror(errno);
    else if (info.st_uid != ::geteuid())
        refusal = "it belongs to another user";
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        refusal = std::strerror(errno);
    ::close(fd);
    return refusal;
}

std::string CurrentUserTag()
{
    return std::to_string(::geteuid());
}

std::size_t MaxFileNameBytes(const std::string &folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both on failure and for no fixed limit; 255 then serves.
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

const char *CharactersRefusedInNames()
{
    return "/";
}

bool NamesDevice(const std::string &)
{
    return false;
}

} // namespace platform
