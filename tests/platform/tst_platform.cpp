// The platform layer's behaviours, one table for both backends: built natively
// against the _posix files, and with MinGW against the _win files to run
// under Wine.
#include "ChildProcess.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformProcesses.h"
#include "platform/ProcessGroups.h"
#include "platform/RegistryBackend.h"
#include "platform/YoutubeDlLaunch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Paths as UTF-8 texts, as the layer takes them.
std::string Utf8Of(const fs::path &path)
{
    // A char8_t text does not convert to std::string, so its bytes are copied one by one. On
    // Windows path.string() would go through the code page instead and could lose characters.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string &utf8)
{
    // The char8_t text tells fs::path that the bytes are UTF-8; a plain std::string would be read
    // in the system's narrow encoding, which on Windows need not be UTF-8.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A fresh folder of the test's own, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // The random number keeps tests that run at the same time apart, since create_directories
        // does not complain about a folder that is already there.
        std::random_device random;
        path_ = fs::temp_directory_path() / ("quarrivale-platform-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~ScratchFolder()
    {
        // A destructor must not throw, so both calls take an error code and a folder that cannot
        // be removed is left behind. The owner's rights are given back first, because removing
        // entries needs them on the folder.
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    // Only forms the path, as UTF-8; nothing is created, so tests also use it to name files that
    // are missing.
    std::string File(const std::string &name) const { return Utf8Of((path_ / PathOf(name))); }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

// A key of its own for every test, so no run sees another's values.
std::string TestKey()
{
    std::random_device random;
    // AValueOfAnotherTypeReadsAsOther cuts this text up by the length of its prefix and its
    // closing backslash, so a change here has to be made there too.
    return "\\Software\\Pellworth\\QuarrivalePlatformTest" + std::to_string(random()) + "\\";
}

// Binary mode keeps a line feed a single byte on Windows. The stream is a temporary that closes at
// the end of the statement, so the bytes can be read as soon as this returns.
void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(PathOf(path), std::ios::binary) << bytes;
}

// The helper is expected in the same folder as the test program, wherever the tests are started
// from.
std::string HelperProgram()
{
    const fs::path own = PathOf(childprocess::OwnProgram());
#ifdef _WIN32
    return Utf8Of((own.parent_path() / "platform_helper.exe"));
#else
    return Utf8Of((own.parent_path() / "platform_helper"));
#endif
}

// Looks every 20 ms for up to about ten seconds and gives 0 when no id came. The helper writes
// under another name and renames the file afterwards, so a half-written number is not taken for
// the id.
std::int64_t ReadPid(const std::string &file)
{
    for (int waited = 0; waited < 10000; waited += 20) {
        std::ifstream in(PathOf(file));
        std::int64_t pid = 0;
        if (in >> pid && pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

} // namespace

// ---- settings ------------------------------------------------------------

class SettingsRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsRoundTrip, TextComesBackUnchanged)
{
    ScratchFolder store;
    const std::string key = TestKey();
    auto opened = registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path()));
    ASSERT_TRUE(opened);
    registry::Value value;
    value.type = registry::ValueType::String;
    value.text = GetParam();
    opened->Write("name with blanks", value);
    // A new opening reads what is stored, not what is cached.
    auto again = registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path()));
    const auto read = again->Read("name with blanks");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, registry::ValueType::String);
    EXPECT_EQ(read->text, GetParam());
}

// Each text strains the storage differently: empty, several bytes per character, a character that
// needs two UTF-16 units, a backslash at the end, 2048 characters, and a line break with an equals
// sign and quotes, which a file of name=value lines cannot hold as they stand.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsRoundTrip,
                         ::testing::Values(std::string(), std::string("plain"), std::string("Ärger mit Öl, naïve café"),
                                           std::string("日本語のタイトル"), std::string("emoji \xF0\x9F\x98\x80 end"),
                                           std::string("C:\\Users\\x\\Documents\\Quarrivale\\"), std::string(2048, 'k'),
                                           std::string("line\nbreak = and \"quotes\"")));

TEST(Settings, TypesAreKeptAndAMissingValueIsNone)
{
    ScratchFolder store;
    const std::string key = TestKey();
    auto opened = registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path()));
    ASSERT_TRUE(opened);
    registry::Value number;
    number.type = registry::ValueType::DWord;
    // Negative on purpose: as an unsigned 32-bit number -7 is 4294967289, and it has to come back
    // with its sign.
    number.number = -7;
    opened->Write("number", number);
    registry::Value expandable;
    expandable.type = registry::ValueType::ExpandString;
    // The variable has to come back by name, so reading must not expand it.
    expandable.text = "%TEMP%\\x";
    opened->Write("expandable", expandable);

    auto again = registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path()));
    EXPECT_TRUE(again->Exists("number"));
    EXPECT_FALSE(again->Exists("missing"));
    EXPECT_FALSE(again->Read("missing").has_value());
    const auto readNumber = again->Read("number");
    ASSERT_TRUE(readNumber.has_value());
    EXPECT_EQ(readNumber->type, registry::ValueType::DWord);
    EXPECT_EQ(readNumber->number, -7);
    const auto readExpandable = again->Read("expandable");
    ASSERT_TRUE(readExpandable.has_value());
    EXPECT_EQ(readExpandable->type, registry::ValueType::ExpandString);
    EXPECT_EQ(readExpandable->text, "%TEMP%\\x");
    // A text written over a number takes the text's type.
    registry::Value text;
    text.type = registry::ValueType::String;
    text.text = "now a text";
    // Both the write and the read go through the second opening, so this also shows that an
    // opening sees its own changes.
    again->Write("number", text);
    EXPECT_EQ(again->Read("number")->type, registry::ValueType::String);
}

TEST(Settings, AValueOfAnotherTypeReadsAsOther)
{
    ScratchFolder store;
    const std::string key = TestKey();
    // Opening makes the key, and the steps below depend on that: RegOpenKeyExW opens only keys
    // that exist, and WriteFile makes no folders.
    ASSERT_TRUE(registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path())));
#ifdef _WIN32
    HKEY opened = nullptr;
    // The registry call takes the key without the backslashes at its two ends, so one character is
    // cut off on each side.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, PathOf(key.substr(1, key.size() - 2)).wstring().c_str(), 0,
                              KEY_SET_VALUE, &opened),
              ERROR_SUCCESS);
    const BYTE bytes[] = {1, 2, 3};
    ::RegSetValueExW(opened, L"binary", 0, REG_BINARY, bytes, sizeof bytes);
    ::RegCloseKey(opened);
#else
    // The file that stands for the key, with a value of a type it does not know.
    fs::path file = store.Path() / "Pellworth";
    // With a key ending in QuarrivalePlatformTest42 and a backslash, this leaves that last part,
    // and the next line drops the backslash and makes it QuarrivalePlatformTest42.conf.
    const std::string product = key.substr(std::string("\\Software\\Pellworth\\").size());
    file /= product.substr(0, product.size() - 1) + ".conf";
    WriteFile(Utf8Of(file), "binary=hex:010203\n");
#endif
    auto again = registry::OpenKey(registry::Root::CurrentUser, key, Utf8Of(store.Path()));
    const auto read = again->Read("binary");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, registry::ValueType::Other);
}

// A key that cannot be made is a StoreError that says where, never a crash
// or a key that silently forgets.
TEST(Settings, AKeyThatCannotBeMadeRaisesAStoreErrorSayingWhere)
{
    ScratchFolder store;
#ifdef _WIN32
    // Registry key names are limited to 255 characters.
    const std::string key = "\\Software\\Pellworth\\" + std::string(300, 'k') + "\\";
    // Only the beginning is given, as the test leaves open how the rest of the overlong key is
    // reported.
    const std::string where = "HKEY_CURRENT_USER\\Software\\Pellworth\\";
    const std::string storeFolder = Utf8Of(store.Path());
#else
    const std::string key = TestKey();
    const std::string storeFolder = store.File("a file");
    // A plain file takes the place of the store's folder, so no folder for the key can be made
    // below it.
    WriteFile(storeFolder, "not a folder");
    const std::string where = storeFolder + "/Pellworth/";
#endif
    // Caught by hand because the error's fields are checked as well as its type. FAIL leaves the
    // test when nothing is thrown, and an exception of another type is reported by the test
    // framework.
    try {
        registry::OpenKey(registry::Root::CurrentUser, key, storeFolder);
        FAIL() << "the key was opened";
    } catch (const registry::StoreError &error) {
        EXPECT_EQ(error.operation, registry::StoreError::Operation::Open);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the place begins with the expected text.
        EXPECT_EQ(error.where.rfind(where, 0), 0u) << error.where;
        EXPECT_FALSE(error.reason.empty());
        EXPECT_NE(std::string(error.what()).find(error.where), std::string::npos);
    }
}

// ---- files ---------------------------------------------------------------

TEST(Files, ReadOnlyFileIsDeleted)
{
    ScratchFolder folder;
    const std::string file = folder.File("read-only ü.txt");
    WriteFile(file, "data");
    // On Windows the read-only attribute itself blocks a plain delete; on POSIX deleting depends
    // on the folder's rights, not on the file's.
    fs::permissions(PathOf(file), fs::perms::owner_read, fs::perm_options::replace);
#ifdef _WIN32
    ::SetFileAttributesW(PathOf(file).wstring().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
#endif
    EXPECT_TRUE(platform::ForceDelete(file));
    EXPECT_FALSE(fs::exists(PathOf(file)));
    // A file that is not there counts as deleted, so callers need not look first.
    EXPECT_TRUE(platform::ForceDelete(folder.File("never there")));
}

TEST(Files, SizeOfALargeSparseFile)
{
    ScratchFolder folder;
    const std::string file = folder.File("sparse.bin");
    // 5368709137 bytes, which does not fit in 32 bits: cut down it would read 1073741841, so a
    // size that passed through a 32-bit type is noticed.
    const std::int64_t size = 5LL * 1024 * 1024 * 1024 + 17;
    {
        std::ofstream(PathOf(file), std::ios::binary).put('x');
    }
    // Growing the file sets its length without writing the gigabytes from here.
    fs::resize_file(PathOf(file), static_cast<std::uintmax_t>(size));
    EXPECT_EQ(platform::FileSize(file), size);
    // Missing is -1, which keeps it apart from an empty file's 0.
    EXPECT_EQ(platform::FileSize(folder.File("missing")), -1);
}

TEST(Files, FileIsReadWhileAnotherProcessAppends)
{
    ScratchFolder folder;
    const std::string file = folder.File("log.txt");
    WriteFile(file, "");
    const std::int64_t writer = childprocess::Start(HelperProgram(), {"append", file}, false);
    ASSERT_GT(writer, 0);
    std::string seen;
    // Stops at 100 bytes, which is well before the writer's 900, so the read happens while the
    // writer still has the file open. The limit on tries ends the loop if nothing ever arrives.
    for (int tries = 0; tries < 200 && seen.size() < 100; ++tries) {
        seen = platform::ReadWhileShared(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The writer must have ended before the last read, otherwise the full length checked below
    // would depend on timing.
    EXPECT_TRUE(childprocess::WaitForEnd(writer, 10000));
    const std::string all = platform::ReadWhileShared(file);
    EXPECT_GE(seen.size(), 9u);
    EXPECT_EQ(all.size(), 900u);
    // What was read midway is the beginning of the whole.
    EXPECT_EQ(all.substr(0, seen.size()), seen);
    EXPECT_EQ(platform::ReadWhileShared(folder.File("missing")), "");
}

TEST(Files, StampedVersionAndAFileWithoutOne)
{
    ScratchFolder folder;
    // This text has to follow the version stamped into the helper when that changes.
    EXPECT_EQ(platform::FileVersion(HelperProgram()), "1.3.0.0");
    const std::string plain = folder.File("plain.txt");
    WriteFile(plain, "no version here");
    EXPECT_EQ(platform::FileVersion(plain), "");
    EXPECT_EQ(platform::FileVersion(folder.File("missing")), "");
}

// ---- processes -----------------------------------------------------------

TEST(Processes, OnlyTheCopyFromOurPathIsEnded)
{
    ScratchFolder folder;
    fs::create_directories(folder.Path() / "ours");
    fs::create_directories(folder.Path() / "theirs");
    // Both copies keep the helper's file name and differ only in their folder, so a search that
    // compared names alone would find the two of them.
    const fs::path name = PathOf(HelperProgram()).filename();
    const std::string ours = Utf8Of((folder.Path() / "ours" / name));
    const std::string theirs = Utf8Of((folder.Path() / "theirs" / name));
    fs::copy_file(PathOf(HelperProgram()), PathOf(ours));
    fs::copy_file(PathOf(HelperProgram()), PathOf(theirs));
    const std::int64_t ourCopy = childprocess::Start(ours, {"sleep", "60"}, false);
    const std::int64_t theirCopy = childprocess::Start(theirs, {"sleep", "60"}, false);
    ASSERT_GT(ourCopy, 0);
    ASSERT_GT(theirCopy, 0);
    std::vector<platform::ProcessId> found;
    // A process just started may not show its image yet: on POSIX the child still runs the test's
    // own program between fork and execv. So the search is repeated for up to two seconds.
    for (int tries = 0; tries < 100 && found.empty(); ++tries) {
        found = platform::ProcessesRunningImage(ours);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The whole list is compared, so a hit on the other copy fails here, before anything is ended.
    EXPECT_EQ(found, std::vector<platform::ProcessId>{ourCopy});
    for (platform::ProcessId id : found)
        EXPECT_TRUE(platform::TerminateProcess(id));
    EXPECT_TRUE(childprocess::WaitForEnd(ourCopy, 5000));
    EXPECT_TRUE(childprocess::Alive(theirCopy));
    platform::TerminateProcess(theirCopy);
    // Waiting also matters for the scratch folder: Windows does not delete a program file that is
    // still running, and on POSIX the wait reaps the child.
    EXPECT_TRUE(childprocess::WaitForEnd(theirCopy, 5000));
}

TEST(Processes, IdsThatAreNoProcessAreRefused)
{
    EXPECT_FALSE(platform::TerminateProcess(0));
    EXPECT_FALSE(platform::TerminateProcess(-1));
    // Beyond the system's range: cut to 32 bits it would be this very test.
#ifdef _WIN32
    const std::int64_t own = ::GetCurrentProcessId();
#else
    const std::int64_t own = ::getpid();
#endif
    EXPECT_FALSE(platform::TerminateProcess((std::int64_t(1) << 32) + own));
    EXPECT_FALSE(platform::TerminateProcess(own));
}

// A group of an id that is no child's ends nothing: not the caller, not a
// process that shares the caller's group (0 and -1 would be the caller's own
// group and every process on POSIX).
TEST(Processes, GroupsOfIdsThatAreNoChildEndNothing)
{
#ifdef _WIN32
    const std::int64_t sibling = childprocess::Start(HelperProgram(), {"sleep", "60"}, false);
    ASSERT_GT(sibling, 0);
    platform::EndProcessGroup(0);
    platform::EndProcessGroup(-1);
    // Ending is done by the time the call returns; a moment more shows no
    // late effect either.
    EXPECT_FALSE(childprocess::WaitForEnd(sibling, 300));
#else
    // The calls are made by a process that leads a group of its own, with a
    // sibling beside it, so that a call that went wrong cannot reach the
    // test's runner.
    ScratchFolder folder;
    const std::string siblingFile = folder.File("sibling.pid");
    const pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        ::setpgid(0, 0);
        const std::int64_t started = childprocess::Start(HelperProgram(), {"sleep", "60"}, false);
        {
            std::ofstream(PathOf(siblingFile + ".new")) << started;
        }
        fs::rename(PathOf(siblingFile + ".new"), PathOf(siblingFile));
        platform::EndProcessGroup(0);
        platform::EndProcessGroup(-1);
        ::_exit(started > 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    const std::int64_t sibling = ReadPid(siblingFile);
    ASSERT_GT(sibling, 0);
    // The caller went on after both calls and ended by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
#endif
    EXPECT_TRUE(childprocess::Alive(sibling));
    EXPECT_TRUE(platform::TerminateProcess(sibling));
    EXPECT_TRUE(childprocess::WaitForEnd(sibling, 5000));
}

// A child started as the program starts youtube-dl, and the grandchild it
// starts in turn.
class ChildAndGrandchild : public ::testing::Test {
protected:
    // An ASSERT that fails here keeps the test body from running, so the tests can rely on both
    // ids being above 0. The child gets a group of its own while the helper starts the grandchild
    // without one, so the grandchild can only be reached through the child's group.
    void SetUp() override
    {
        const std::string pidFile = folder.File("grandchild.pid");
        child = childprocess::Start(HelperProgram(), {"spawn", pidFile}, true);
        ASSERT_GT(child, 0);
        // The helper writes the file after starting the grandchild, so once an id is read both
        // processes have been started.
        grandchild = ReadPid(pidFile);
        ASSERT_GT(grandchild, 0);
    }

    ScratchFolder folder;
    std::int64_t child = 0;
    std::int64_t grandchild = 0;
};

TEST_F(ChildAndGrandchild, EndTogether)
{
    EXPECT_TRUE(childprocess::Alive(child));
    EXPECT_TRUE(childprocess::Alive(grandchild));
    platform::EndProcessGroup(child);
    EXPECT_TRUE(childprocess::WaitForEnd(child, 5000));
    // On POSIX the grandchild is not ours to reap, so its end is read from /proc, where one that
    // has ended but is not yet reaped counts as ended too.
    EXPECT_TRUE(childprocess::WaitForEnd(grandchild, 5000));
}

// What is let go for an ended child never ends a child that runs under the
// same id (a new child given the ended one's id, as Wine hands ids out again).
TEST_F(ChildAndGrandchild, ForgettingTheirIdLeavesThemRunning)
{
    platform::ForgetGroup(child);
    // Waits the full 300 ms, so that an end that comes with a delay is noticed as well.
    EXPECT_FALSE(childprocess::WaitForEnd(child, 300));
    EXPECT_TRUE(childprocess::Alive(grandchild));
    // Their group still ends as a whole.
    platform::EndProcessGroup(child);
    EXPECT_TRUE(childprocess::WaitForEnd(child, 5000));
    EXPECT_TRUE(childprocess::WaitForEnd(grandchild, 5000));
}

// The application folder's youtube-dl on Windows passes its arguments on
// exactly as written, after the program's own name.
TEST(YoutubeDlLaunch, ArgumentsFollowTheProgramNameAsWritten)
{
    using platform::ArgumentsAfterProgramName;
    // A quoted name ends at its closing quote, so the blank in Program Files does not split it.
    // The quotes around the last argument stay.
    EXPECT_EQ(ArgumentsAfterProgramName(R"("C:\Program Files\Q\ytdl\youtube-dl.exe" --dump-single-json -- "a b")"),
              R"(--dump-single-json -- "a b")");
    // The whole run of tabs and blanks after the name is dropped.
    EXPECT_EQ(ArgumentsAfterProgramName("youtube-dl.exe\t  --version"), "--version");
    EXPECT_EQ(ArgumentsAfterProgramName("youtube-dl.exe"), "");
    EXPECT_EQ(ArgumentsAfterProgramName(R"("C:\Q\youtube-dl.exe")"), "");
    // Without a closing quote everything up to the end belongs to the name, and no arguments
    // remain.
    EXPECT_EQ(ArgumentsAfterProgramName(R"("unclosed name --version)"), "");
    // Escaped quotes and doubled backslashes come through untouched; resolving them is left to the
    // program that receives them.
    EXPECT_EQ(ArgumentsAfterProgramName(R"(y.exe "x\"y" \\server)"), R"("x\"y" \\server)");
}

// Ours first, else the first yt-dlp.exe of the PATH's folders, else none.
TEST(YoutubeDlLaunch, OursThenThePath)
{
    // Static, so the lambda can use it without a capture. It stands in for the disk: a path exists
    // when it is in this list, spelled exactly the same.
    static std::vector<std::string> present;
    const auto exists = [](const std::string &path) {
        return std::find(present.begin(), present.end(), path) != present.end();
    };
    present = {R"(C:\Users\u\AppData\Local\Quarrivale\ytdl\yt-dlp.exe)", R"(D:\tools\yt-dlp.exe)",
               R"(E:\b\yt-dlp.exe)"};
    // Two folders of the PATH have the program too, yet ours wins.
    EXPECT_EQ(platform::ChooseYtDlp(present[0], R"(C:\Windows;D:\tools;E:\b\)", exists), present[0]);
    // Ours is missing here, so the PATH is walked: C:\Windows has none, the empty entry is passed
    // over, and D:\tools is found once its quotes are removed. E:\b would match as well but comes
    // later.
    EXPECT_EQ(platform::ChooseYtDlp(R"(C:\none\yt-dlp.exe)", R"(C:\Windows;;"D:\tools";E:\b\)", exists), present[1]);
    // An empty path of ours goes straight to the PATH. The folder already ends in a backslash, and
    // a second one would miss the exact text in the list.
    EXPECT_EQ(platform::ChooseYtDlp("", R"(C:\Windows;E:\b\)", exists), present[2]);
    EXPECT_EQ(platform::ChooseYtDlp("", R"(C:\Windows)", exists), "");
    EXPECT_EQ(platform::ChooseYtDlp("", "", exists), "");
    EXPECT_NE(platform::NoYtDlpMessage().find("ERROR: "), std::string::npos);
}
