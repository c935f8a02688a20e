/*
 * Gives a test program a throwaway home by pointing environment variables at a new temporary
 * folder, removed again with the object. Code that reads these variables must run after the
 * constructor, or it sees the real user's folders. The settings helpers build on paths that follow
 * them. A separate class drops, for its lifetime, the capabilities that let a thread pass over
 * file permissions.
 */
#include "core/job/FollowedPlaylists.h"
#include "core/job/KeptQueues.h"
#include "core/job/SavedVideos.h"
#include "CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string &RootPath()
{
    // Kept outside the object so that the static Root() and Documents() can answer without an
    // instance.
    static std::string root;
    return root;
}
} // namespace

IsolatedUserFolders::IsolatedUserFolders()
{
    const char *base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so
    // afterwards the string holds the real folder name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarrivale-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a test folder");
    root_ = pattern;
    RootPath() = root_;
    for (const char *sub : {"home", "home/Documents", "config", "data", "cache", "runtime", "tmp"})
        std::filesystem::create_directories(root_ + "/" + sub);
    // The XDG rules want the runtime folder open to its owner alone (0700), whatever the umask
    // gave.
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    // A request that no test has routed meets a closed port on this machine,
    // never the network; tests with a server point http_proxy at it.
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::unsetenv("NO_PROXY");
}

IsolatedUserFolders::~IsolatedUserFolders()
{
    // The error_code overloads report a failure instead of throwing, which a destructor must not
    // do. Owner rights are added first, since a test may have taken them from the root folder.
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

struct FilePermissionsEnforced::Saved {
    // Process id 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

FilePermissionsEnforced::FilePermissionsEnforced() : saved_(std::make_unique<Saved>())
{
    if (::syscall(SYS_capget, &saved_->header, saved_->data) != 0)
        throw std::runtime_error("cannot read this thread's capabilities");
    // Works on a copy, so the saved sets stay as read. Only effective bits are cleared: the
    // permitted ones remain, which lets the destructor raise them again. CAP_DAC_OVERRIDE is 1, so
    // its mask is 1 << 1 = 2; all three numbers are below 32 and so lie in data[0].
    Saved lowered = *saved_;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        lowered.data[0].effective &= ~(1u << capability);
    if (::syscall(SYS_capset, &lowered.header, lowered.data) != 0)
        throw std::runtime_error("cannot lower this thread's capabilities");
}

FilePermissionsEnforced::~FilePermissionsEnforced()
{
    ::syscall(SYS_capset, &saved_->header, saved_->data);
}

QString IsolatedUserFolders::Root()
{
    return QString::fromStdString(RootPath());
}

void RouteWebThrough(const QString &proxy)
{
    // Only plain http is rerouted; the other proxy variables keep the closed port.
    qputenv("http_proxy", proxy.toUtf8());
}

QString IsolatedUserFolders::Documents()
{
    return Root() + QStringLiteral("/home/Documents");
}

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pellworth/Quarrivale.conf");
}

void RemoveSettings()
{
    QFile::remove(SettingsFilePath());
    QFile::remove(QueueFilePath());
    QDir(QueueFolder()).removeRecursively();
    QFile::remove(SavedVideos::DefaultPath());
    QFile::remove(FollowedPlaylists::DefaultPath());
}

void WriteSettingsFile(const QByteArray &content)
{
    // Opening a QFile for writing does not create its parent folders.
    QDir().mkpath(QFileInfo(SettingsFilePath()).absolutePath());
    QFile file(SettingsFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the test settings file");
}

} // namespace testsupport
