#include "core/job/FollowedPlaylists.h"
#include "core/job/KeptQueues.h"
#include "core/job/SavedVideos.h"
#include "CoreTestSupport.h"
#include "platform/RegistryBackend.h"
#include "platform/RegistryStoreFormat.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {
std::filesystem::path &RootPath()
{
    static std::filesystem::path root;
    return root;
}

const wchar_t *ProgramKey = L"Software\\Pellworth\\Quarrivale";

// What the program keeps in the user's own data folder (its youtube-dl):
// another test program's must not reach this one.
void RemoveProgramData()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quarrivale");
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder.toStdWString()), ignored);
}
} // namespace

// Windows gives no way to move a user's Documents folder or registry for one
// process, so these tests run only where that user is a throwaway one (a
// fresh Wine prefix, as scripts/windows/tests makes, or a throwaway machine).
IsolatedUserFolders::IsolatedUserFolders()
{
    if (!std::getenv("QUARRIVALE_THROWAWAY_USER")) {
        std::fputs("These tests change this user's settings and Documents: run them as a throwaway user "
                   "(scripts/windows/tests does) with QUARRIVALE_THROWAWAY_USER set.\n",
                   stderr);
        std::exit(2);
    }
    std::random_device random;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("quarrivale-test-" + std::to_string(random()));
    std::filesystem::create_directories(root / "tmp");
    RootPath() = root;
    const std::u8string utf8 = root.u8string();
    root_.assign(utf8.begin(), utf8.end());
    const std::wstring temp = (root / "tmp").wstring();
    ::SetEnvironmentVariableW(L"TMP", temp.c_str());
    ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
    RemoveSettings();
    RemoveProgramData();
    // A request that no test has routed meets a closed port, never the network.
    RouteWebThrough(QStringLiteral("http://127.0.0.1:9"));
}

IsolatedUserFolders::~IsolatedUserFolders()
{
    std::error_code ignored;
    std::filesystem::remove_all(RootPath(), ignored);
    RemoveSettings();
    RemoveProgramData();
}

void RouteWebThrough(const QString &proxy)
{
    const QByteArray server = proxy.mid(proxy.indexOf(QLatin1String("//")) + 2).toLatin1();
    const QByteArray bypass = "127.0.0.1;localhost";
    HKEY settings = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &settings, nullptr);
    const DWORD enable = 1;
    ::RegSetValueExW(settings, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&enable), sizeof enable);
    const std::wstring wideServer = QString::fromLatin1(server).toStdWString();
    ::RegSetValueExW(settings, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE *>(wideServer.c_str()),
                     static_cast<DWORD>((wideServer.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(settings);
    // What WinHTTP reads: version, a change counter, flags (direct | proxy),
    // the proxy, the bypass list, no script.
    static DWORD counter = 1;
    QByteArray blob;
    const auto dword = [&blob](DWORD value) { blob.append(reinterpret_cast<const char *>(&value), sizeof value); };
    dword(0x46);
    dword(++counter);
    dword(3);
    dword(static_cast<DWORD>(server.size()));
    blob += server;
    dword(static_cast<DWORD>(bypass.size()));
    blob += bypass;
    dword(0);
    blob += QByteArray(32, '\0');
    HKEY connections = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &connections, nullptr);
    ::RegSetValueExW(connections, L"DefaultConnectionSettings", 0, REG_BINARY,
                     reinterpret_cast<const BYTE *>(blob.constData()), static_cast<DWORD>(blob.size()));
    ::RegCloseKey(connections);
}

QString IsolatedUserFolders::Root()
{
    return QString::fromStdWString(RootPath().wstring()).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString IsolatedUserFolders::Documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void RemoveSettings()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ProgramKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, ProgramKey);
    QFile::remove(QueueFilePath());
    QDir(QueueFolder()).removeRecursively();
    QFile::remove(SavedVideos::DefaultPath());
    QFile::remove(FollowedPlaylists::DefaultPath());
}

// The same text as the settings file of other systems ("<name>=<type>:<data>"),
// written as values of the program's key; a type the program never writes
// ("binary:0102") goes in as binary data.
void WriteSettingsFile(const QByteArray &content)
{
    RemoveSettings();
    const auto key = registry::OpenKey(registry::Root::CurrentUser, "\\Software\\Pellworth\\Quarrivale\\", {});
    for (const auto &[name, value] : registry::ParseStore(content.toStdString())) {
        if (value.type != registry::ValueType::Other) {
            key->Write(name, value);
            continue;
        }
        HKEY raw = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, ProgramKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr);
        const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(value.text));
        ::RegSetValueExW(raw, QString::fromStdString(name).toStdWString().c_str(), 0, REG_BINARY,
                         reinterpret_cast<const BYTE *>(bytes.constData()), static_cast<DWORD>(bytes.size()));
        ::RegCloseKey(raw);
    }
}

} // namespace testsupport
