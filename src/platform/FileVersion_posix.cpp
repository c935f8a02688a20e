#include "BuildConfig.h"
#include "platform/PlatformFiles.h"

#include <fstream>
#include <iterator>

// Without a version resource, the build stamps the version into the program as
// a marker followed by the four numbers; any file can be searched for it.
namespace {

#define QUARRIVALE_VERSION_MARKER "QuarrivaleFileVersion"

[[gnu::used]] const char VersionStamp[] = QUARRIVALE_VERSION_MARKER "=" QUARRIVALE_FILE_VERSION;

} // namespace

namespace platform {

static bool IsFourNumbers(const std::string &text)
{
    int dots = 0;
    bool digitSeen = false;
    for (char c : text) {
        if (c == '.') {
            if (!digitSeen)
                return false;
            ++dots;
            digitSeen = false;
        } else if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else {
            return false;
        }
    }
    return dots == 3 && digitSeen;
}

std::string FileVersion(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = std::string(QUARRIVALE_VERSION_MARKER) + "=";
    for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            break;
        const std::string candidate = bytes.substr(start, end - start);
        if (IsFourNumbers(candidate))
            return candidate;
    }
    return {};
}

} // namespace platform
