#pragma once

#include "core/base/ProgressSink.h"

#include <QCoreApplication>
#include <QList>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// A row whose work is FFmpeg's alone (one more profile's encoder, one more
// format's cover): it runs natively and under Wine, but not under the
// sanitizers, where FFmpeg is not instrumented and it would only cost time.
#ifdef QUARRIVALE_SANITIZED_BUILD
#define QUARRIVALE_SKIP_FFMPEG_ONLY_ROW() QSKIP("FFmpeg's own work: this row runs in the native and the Windows suites")
#else
#define QUARRIVALE_SKIP_FFMPEG_ONLY_ROW()                                                                              \
    do {                                                                                                               \
    } while (false)
#endif

namespace testsupport {

// Points HOME, the XDG folders and TMPDIR at a fresh folder for the whole run,
// so no test touches the real user's settings, documents or temp files; and
// the proxy at a closed loopback port, so no request leaves the machine.
// On Windows only the temp folder moves: the tests run as a throwaway user.
class IsolatedUserFolders {
public:
    IsolatedUserFolders();
    ~IsolatedUserFolders();
    static QString Root();
    // The Documents folder that the program sees during the run.
    static QString Documents();

private:
    std::string root_;
};

#ifndef _WIN32
// While it lives, this thread obeys file permissions even as the superuser:
// the capabilities that pass over them leave its effective set. So tests of
// unreadable files and read-only folders mean the same for every user.
class FilePermissionsEnforced {
public:
    FilePermissionsEnforced();
    ~FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced &) = delete;
    FilePermissionsEnforced &operator=(const FilePermissionsEnforced &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
#endif

// Every web request the program makes from now on goes through this proxy
// ("http://127.0.0.1:<port>"), loopback addresses excepted: http_proxy, or
// on Windows the user's Internet settings that WinHTTP reads.
void RouteWebThrough(const QString &proxy);

// Gives a value of the whole program (a pause, a time limit) another value
// until the end of the scope, however the test ends there: a failed check
// never leaves it to the tests after it.
template <typename T>
[[nodiscard]] auto ValueForScope(T &variable, std::type_identity_t<T> value)
{
    T usual = std::exchange(variable, std::move(value));
    return qScopeGuard([&variable, usual = std::move(usual)]() mutable { variable = std::move(usual); });
}

// The program's stored settings (and its kept queue) gone; or replaced by values given in the
// text form of the settings file ("<name>=<type>:<data>" lines).
void RemoveSettings();
void WriteSettingsFile(const QByteArray &content);
#ifndef _WIN32
// The settings file that stands in for the program's key.
QString SettingsFilePath();
#endif

// A text as a language pack is shipped: UTF-16 little-endian with a byte-order mark.
QByteArray Utf16LeWithBom(const QString &text);
// Writes a file whole, creating its folder; throws when it cannot.
void WriteWholeFile(const QString &path, const QByteArray &content);
// The files of a folder, hidden ones too; and the job folders left in this
// user's private temp folder, as "<folder>: <its files>; ..." (empty when none).
QStringList FilesIn(const QString &folder);
QString JobFoldersLeft();

// All bytes of a file; empty when it cannot be read.
QByteArray ReadWholeFile(const QString &path);

// A progress that keeps what it is told, as a bar would: its maximum, its
// position, the texts shown in order, and every maximum it was given.
class RecordedProgress : public ProgressSink {
public:
    int maximum = 0;
    int position = 0;
    QStringList texts;
    QList<int> maxima;
    // The bar's filled part at each new position (a new range comes with
    // one), and -1 for each text that starts a new step.
    QList<double> filled;
    // Called at each new position, from inside the step that moved the bar.
    std::function<void()> moved;
    QString Text() const { return texts.value(texts.size() - 1); }
    int Maximum() const override { return maximum; }
    void SetMaximum(int value) override
    {
        maximum = value;
        maxima << value;
    }
    int Position() const override { return position; }
    void SetPosition(int value) override
    {
        position = value;
        if (maximum > 0)
            filled << double(position) / maximum;
        if (moved)
            moved();
    }
    void ShowText(const QString &text) override
    {
        texts << text;
        if (!text.contains(QLatin1Char('%')))
            filled << -1.0;
    }
};

} // namespace testsupport

// A test program of the layers below the windows: no QApplication.
#define QUARRIVALE_CORE_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        testsupport::IsolatedUserFolders isolated;                                                                     \
        QCoreApplication application(argc, argv);                                                                      \
        application.setApplicationName(QStringLiteral("Quarrivale"));                                                  \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
