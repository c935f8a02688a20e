/*
 * Reads and writes settings as values of one registry key of the current user. OpenKey creates or
 * opens the key and passes its handle to a RegistryKey, which holds it until destroyed. Names and
 * texts are converted from UTF-8 to UTF-16 on the way in and back on the way out. The registry
 * functions return their error code, so the messages are built from that status and not from
 * GetLastError.
 */
#include "platform/RegistryBackend.h"
#include "platform/WideText_win.h"

#include <cstring>
#include <vector>

// The registry itself: the key below HKEY_CURRENT_USER, created with its
// parents on first use; values keep their registry types.
namespace registry {

namespace {

// "\Software\Maker\Product\" becomes "Software\Maker\Product". Registry functions refuse a subkey
// that starts with a backslash. Separators inside the path stay as they are.
std::wstring KeyPath(const std::string &keyPath)
{
    std::wstring path = platform::Wide(keyPath);
    while (!path.empty() && (path.front() == L'\\' || path.front() == L'/'))
        path.erase(path.begin());
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

std::string ShownKeyPath(const std::string &keyPath)
{
    return "HKEY_CURRENT_USER\\" + platform::Utf8(KeyPath(keyPath));
}

class RegistryKey : public Key {
public:
    RegistryKey(HKEY key, std::string where) : key_(key), where_(std::move(where)) {}
    ~RegistryKey() override { ::RegCloseKey(key_); }
    // The destructor closes the handle, so a copy would close it twice.
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    bool Exists(const std::string &name) override
    {
        // No type, data or size is asked for: the status alone tells whether the value is there.
        // Any failure other than "not found" is raised, so an unreadable key is not taken for a
        // missing value.
        const LSTATUS status =
            ::RegQueryValueExW(key_, platform::Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            throw StoreError(StoreError::Operation::Read, where_, platform::ErrorText(status));
        return status == ERROR_SUCCESS;
    }

    std::optional<Value> Read(const std::string &name) override
    {
        const std::wstring wideName = platform::Wide(name);
        DWORD type = 0, size = 0;
        // The first call has no buffer and fetches only type and size; the second fetches the
        // data. If the value has grown in between, the second call fails and StoreError is raised.
        LSTATUS status = ::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        // The extra room keeps the buffer from being empty when the value holds no bytes.
        std::vector<BYTE> data(size + sizeof(wchar_t));
        if (status == ERROR_SUCCESS)
            status = ::RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, data.data(), &size);
        if (status != ERROR_SUCCESS)
            throw StoreError(StoreError::Operation::Read, where_, platform::ErrorText(status));
        Value value;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            value.type = type == REG_SZ ? ValueType::String : ValueType::ExpandString;
            // The size is in bytes, the length in UTF-16 units; an odd last byte is dropped.
            std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), size / sizeof(wchar_t));
            // A stored text may or may not carry its closing zero.
            if (!text.empty() && text.back() == L'\0')
                text.pop_back();
            value.text = platform::Utf8(text);
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            value.type = ValueType::DWord;
            DWORD number = 0;
            std::memcpy(&number, data.data(), sizeof number);
            value.number = static_cast<std::int32_t>(number);
        } else {
            // Also reached by a REG_DWORD whose size is not four bytes. The type is kept as its
            // decimal number, so REG_BINARY gives "3"; the data is not kept.
            value.type = ValueType::Other;
            value.otherType = std::to_string(type);
        }
        return value;
    }

    void Write(const std::string &name, const Value &value) override
    {
        const std::wstring wideName = platform::Wide(name);
        // Stays in place for ValueType::Other, which no branch below writes, so such a write
        // raises StoreError.
        LSTATUS status = ERROR_INVALID_PARAMETER;
        if (value.type == ValueType::String || value.type == ValueType::ExpandString) {
            const std::wstring text = platform::Wide(value.text);
            // The size counts bytes and includes the closing zero: "ab" is stored as (2 + 1) * 2 =
            // 6 bytes.
            status = ::RegSetValueExW(
                key_, wideName.c_str(), 0, value.type == ValueType::String ? REG_SZ : REG_EXPAND_SZ,
                reinterpret_cast<const BYTE *>(text.c_str()), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        } else if (value.type == ValueType::DWord) {
            // Keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and Read casts it back to -1.
            const DWORD number = static_cast<DWORD>(value.number);
            status = ::RegSetValueExW(key_, wideName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number),
                                      sizeof number);
        }
        if (status != ERROR_SUCCESS)
            throw StoreError(StoreError::Operation::Write, where_, platform::ErrorText(status));
    }

private:
    HKEY key_;
    std::string where_;
};

} // namespace

std::unique_ptr<Key> OpenKey(Root root, const std::string &keyPath, const std::string & /*storeFolder*/)
{
    const std::string where = ShownKeyPath(keyPath);
    if (root != Root::CurrentUser)
        throw StoreError(StoreError::Operation::Open, where, "not a key of the current user");
    HKEY key = nullptr;
    // Opens the key if it exists, otherwise creates it with its missing parents. The access rights
    // cover just what RegistryKey does: querying and setting values.
    const LSTATUS status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        throw StoreError(StoreError::Operation::Open, where, platform::ErrorText(status));
    return std::make_unique<RegistryKey>(key, where);
}

} // namespace registry
