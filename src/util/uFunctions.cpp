#include "util/uFunctions.h"

#include "util/PlatformFiles.h"
#include "util/PlatformProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

QString PathDelimiter()
{
    return QString(QDir::separator());
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.endsWith(PathDelimiter()) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + PathDelimiter();
}

static QString FolderOrEmpty(const QString &path)
{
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
    const std::string path = QFile::encodeName(QDir::fromNativeSeparators(executablePath)).toStdString();
    for (platform::ProcessId id : platform::ProcessesRunningImage(path))
        KillProcess(id);
}

void WaitWithMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    do {
        elapsed = clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    } while (elapsed < milliseconds);
}
