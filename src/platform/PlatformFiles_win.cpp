#include "platform/PlatformFiles.h"
#include "platform/WideText_win.h"

#include <cwchar>

namespace platform {

bool ForceDelete(const std::string &path)
{
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND;
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide.c_str());
    return ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::int64_t FileSize(const std::string &path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(Wide(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    ::FindClose(search);
    return (static_cast<std::int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

std::string ReadWhileShared(const std::string &path)
{
    // Another process (FFmpeg) may hold the file open for writing.
    const HANDLE file =
        ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

std::string MakePrivateFolder(const std::string &path)
{
    // The temp folder is the user's own on Windows; what is checked here is
    // that the name is a real folder, not a file or a link to elsewhere.
    const std::wstring wide = Wide(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return ErrorText(::GetLastError());
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ErrorText(::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "it is not a folder";
    return {};
}

std::string CurrentUserTag()
{
    wchar_t name[257] = {};
    DWORD length = 257;
    if (!::GetUserNameW(name, &length))
        return "user";
    return Utf8(name);
}

std::size_t MaxFileNameBytes(const std::string &folder)
{
    // Names are counted in UTF-16 units there; the caller counts UTF-8 bytes,
    // never fewer, so the limit holds.
    wchar_t root[MAX_PATH] = {};
    DWORD longest = 0;
    if (::GetVolumePathNameW(Wide(folder).c_str(), root, MAX_PATH)
        && ::GetVolumeInformationW(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0)
        return longest;
    return 255;
}

const char *CharactersRefusedInNames()
{
    return "<>:\"/\\|?*";
}

bool NamesDevice(const std::string &name)
{
    std::string upper;
    for (const char c : name)
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
        return false;
    // A digit, or one of the superscripts Windows also reads as one: the name is UTF-8.
    const std::string number = upper.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2"
        || number == "\xC2\xB3";
}

} // namespace platform
