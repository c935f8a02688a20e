/*
 * Gets the version in three steps: the resource's size, a copy of its data, then the fixed block
 * inside that copy. A failure at any step gives an empty string.
 */
#include "platform/PlatformFiles.h"
#include "platform/WideText_win.h"

#include <vector>

namespace platform {

// The fixed file version of the file's version resource, "a.b.c.d".
std::string FileVersion(const std::string &path)
{
    const std::wstring wide = Wide(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, data.data()))
        return {};
    // Will point into data, so it needs no freeing and is valid only while data lives.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) || length < sizeof *fixed
        || fixed->dwSignature != VS_FFI_SIGNATURE)
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "."
        + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

} // namespace platform
