/*
 * Joins Qt's strings and paths to the platform layer, which takes std::string, and adds folder
 * lookups and timed waits. Folder functions return native separators with a trailing delimiter, or
 * an empty string when there is no folder, so callers can append a name directly. File helpers
 * encode the path with QFile::encodeName and pass the platform's answer on.
 */
#include "util/uFunctions.h"

#include "util/PlatformFiles.h"
#include "util/PlatformProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

QString PathDelimiter()
{
    return QString(QDir::separator());
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    // A forward slash counts as a delimiter on Windows too, so C:/a/ does not get a second one.
    if (path.endsWith(PathDelimiter()) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + PathDelimiter();
}

static QString FolderOrEmpty(const QString &path)
{
    // Without the test an empty path would become a lone delimiter, which names the root folder.
    return path.isEmpty() ? QString() : IncludeTrailingPathDelimiter(QDir::toNativeSeparators(path));
}

QString GetAppFolder()
{
    return FolderOrEmpty(QCoreApplication::applicationDirPath());
}

QString GetTempFolder()
{
    return FolderOrEmpty(QDir::tempPath());
}

QString GetSystemFolder()
{
#ifdef Q_OS_WIN
    return FolderOrEmpty(qEnvironmentVariable("SystemRoot") + QStringLiteral("/System32"));
#else
    return FolderOrEmpty(QStringLiteral("/usr/bin"));
#endif
}

QString GetSpecialFolder(int csidl)
{
    if (csidl != CSIDL_PERSONAL)
        return {};
    return FolderOrEmpty(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetJobTempFolder()
{
    return GetTempFolder() + QStringLiteral("quarrivale-") + QString::fromStdString(platform::CurrentUserTag())
        + PathDelimiter();
}

QString PrepareJobTempFolder()
{
    const QString folder = GetJobTempFolder();
    // GetJobTempFolder ends with one delimiter, which chopped(1) takes off, so that the folder
    // itself is named.
    const std::string refusal = platform::MakePrivateFolder(QFile::encodeName(folder.chopped(1)).toStdString());
    if (refusal.empty())
        return {};
    // Passing both texts to a single arg call fills them in one pass, so a "%2" within the
    // folder's name is left as it is.
    return QStringLiteral("The temporary folder %1 cannot be used: %2.")
        .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(refusal));
}

qsizetype MaxFileNameBytes(const QString &folder)
{
    return static_cast<qsizetype>(platform::MaxFileNameBytes(QFile::encodeName(folder).toStdString()));
}

bool DirectoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool ForceDeleteFile(const QString &path)
{
    return platform::ForceDelete(QFile::encodeName(path).toStdString());
}

qint64 GetFileSize64(const QString &path)
{
    return platform::FileSize(QFile::encodeName(path).toStdString());
}

QString GetFileVersionText(const QString &executablePath)
{
    const std::string version = platform::FileVersion(QFile::encodeName(executablePath).toStdString());
    // A missing version becomes a single space, so callers cannot detect it with isEmpty.
    return version.empty() ? QStringLiteral(" ") : QString::fromStdString(version);
}

QByteArray LoadFileAsText(const QString &path)
{
    return QByteArray::fromStdString(platform::ReadWhileShared(QFile::encodeName(path).toStdString()));
}

bool KillProcess(qint64 processId)
{
    return platform::TerminateProcess(processId);
}

void KillProcessesByPath(const QString &executablePath)
{
    // Qt's forward slashes are restored before the path is compared with those of running
    // programs.
    const std::string path = QFile::encodeName(QDir::fromNativeSeparators(executablePath)).toStdString();
    for (platform::ProcessId id : platform::ProcessesRunningImage(path))
        KillProcess(id);
}

void WaitForEvents(int milliseconds)
{
    // A timer, not a nested event loop: a nested loop returns at once while
    // the application is quitting, and its caller would spin.
    QTimer wake;
    // Qt's default coarse timer may be some per cent off; the precise one keeps to the millisecond
    // as far as the system can.
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    // A negative time counts as zero, and the timer then fires at the next chance.
    wake.start(std::max(milliseconds, 0));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitWithMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // An event may end WaitForEvents early, so the time left is worked out anew each round: of 200
    // ms, an event after 50 ms leaves 150 to wait. The first call above has handled pending events
    // even when the time is zero.
    for (qint64 left = milliseconds - clock.elapsed(); left > 0; left = milliseconds - clock.elapsed())
        WaitForEvents(static_cast<int>(left));
}
