/*
 * Keeps a settings key as a text file of named values, using plain POSIX calls. OpenKey turns the
 * key path into a file path, makes the folders and an empty store where they are missing, and
 * hands out a FileKey. Nothing is cached: each read or write loads the file afresh, and a write
 * then formats all values again and swaps the new file in. System failures travel in errno up to
 * the StoreError, so cleanup on the way must not disturb it.
 */
#include "platform/RegistryBackend.h"
#include "platform/RegistryStoreFormat.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A key is one file: "\Software\Maker\Product\" becomes <store>/Maker/Product.conf.
// Every change rewrites the whole file through a new file and a rename, so a
// crash or a full disk leaves either the old or the new content, never half.
namespace registry {

namespace {

// "\Software\Maker\Product\" gives "Maker" and "Product": empty parts are dropped, and so is a
// first part spelled exactly "Software".
std::vector<std::string> PathComponents(const std::string &keyPath)
{
    std::vector<std::string> parts;
    std::string current;
    // The added separator flushes the last part, which would otherwise be lost when the path does
    // not end in one.
    for (char c : keyPath + "\\") {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!parts.empty() && parts.front() == "Software")
        parts.erase(parts.begin());
    return parts;
}

bool MakeFolders(const std::string &path)
{
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // For "/a/b" this makes "/a", then "/a/b"; i > 0 keeps the leading slash from yielding an
        // empty path.
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    // mkdir also reports EEXIST for a plain file of that name, so the result is checked here.
    // ENOTDIR gives the caller a reason to show.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

std::string SystemError()
{
    return std::strerror(errno);
}

bool WriteAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    // write may take fewer bytes than offered; the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The file a write must replace: a settings file that is a link (to a
// dotfiles folder, say) stays a link, and its target gets the new content.
std::string WriteTarget(const std::string &path)
{
    // realpath fails for a file that does not exist yet; the path is then used as given.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Writes the new content beside the file and renames it into place.
bool ReplaceFile(const std::string &linkOrFile, const std::string &bytes)
{
    const std::string path = WriteTarget(linkOrFile);
    // It lies in the same folder because rename cannot cross file systems. The process id keeps
    // two processes from writing to one temporary file.
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed to disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // close and unlink can overwrite errno, so the error of the step that failed is put back
        // for the caller's message.
        const int failure = written ? errno : savedErrno;
        ::unlink(temporary.c_str());
        errno = failure;
        return false;
    }
    return true;
}

class FileKey final : public Key {
public:
    explicit FileKey(std::string path) : path_(std::move(path)) {}

    bool Exists(const std::string &name) override { return Load().count(name) != 0; }

    std::optional<Value> Read(const std::string &name) override
    {
        ValueMap values = Load();
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }

    void Write(const std::string &name, const Value &value) override
    {
        // The file is rewritten whole, so the other values must be loaded and carried over. If
        // loading throws, the file stays as it was.
        ValueMap values = Load();
        values[name] = value;
        if (!ReplaceFile(path_, FormatStore(values)))
            throw StoreError(StoreError::Operation::Write, path_, SystemError());
    }

private:
    ValueMap Load() const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A missing file reads as a store without values, and the next write creates it.
            if (errno == ENOENT)
                return {};
            throw StoreError(StoreError::Operation::Read, path_, SystemError());
        }
        std::string bytes;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Taken before close, which can change errno.
                const std::string reason = SystemError();
                ::close(fd);
                throw StoreError(StoreError::Operation::Read, path_, reason);
            }
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return ParseStore(bytes);
    }

    std::string path_;
};

} // namespace

std::unique_ptr<Key> OpenKey(Root, const std::string &keyPath, const std::string &storeFolder)
{
    const std::vector<std::string> parts = PathComponents(keyPath);
    if (parts.empty() || storeFolder.empty())
        throw StoreError(StoreError::Operation::Open, keyPath, "no folder for the settings");
    std::string folder = storeFolder;
    // All parts but the last are folders: "Maker" and "Product" below "/s" give
    // "/s/Maker/Product.conf".
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        folder += "/" + parts[i];
    const std::string path = folder + "/" + parts.back() + ".conf";
    if (!MakeFolders(folder))
        throw StoreError(StoreError::Operation::Open, path, SystemError());
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A missing file is created at once with only the header, so a folder that refuses new
        // files shows up here and not at the first write.
        if (errno != ENOENT || !ReplaceFile(path, FormatStore({})))
            throw StoreError(StoreError::Operation::Open, path, SystemError());
    } else if (!S_ISREG(info.st_mode)) {
        throw StoreError(StoreError::Operation::Open, path, "it is not a file");
    }
    return std::make_unique<FileKey>(path);
}

} // namespace registry
