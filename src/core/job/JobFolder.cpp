#include "core/job/JobFolder.h"

#include "core/base/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <functional>

namespace {

const QString FolderPrefix = QStringLiteral("job-");
const QString LockName = QStringLiteral("owner.lock");
const QString LogName = QStringLiteral("conversion_output1.txt");
const QString PartialRecordName = QStringLiteral("partial.txt");

QString RandomName()
{
    return FolderPrefix + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Windows refuses to remove a file that a program which is just ending still
// holds open (FFmpeg's log): such a removal is tried again, briefly.
bool WithRetriesWhileHeld(const std::function<bool()> &attempt)
{
#ifdef Q_OS_WIN
    constexpr int Attempts = 40;
#else
    constexpr int Attempts = 1; // elsewhere an open file never stands in the way
#endif
    constexpr int PauseMs = 50;
    for (int i = 1; i < Attempts; ++i) {
        if (attempt())
            return true;
        QThread::msleep(PauseMs);
    }
    return attempt();
}

// A lock that only a live holder keeps: the holder's id alone decides.
std::unique_ptr<QLockFile> LockIn(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(folder + LockName);
    lock->setStaleLockTime(0);
    return lock;
}

// The partial files an abandoned job noted, when they are still there and
// named as a job names them (".<title>.<tag>.<extension>"), then the folders
// it made that nothing else has filled since: nothing else is removed.
void RemoveRecordedPartials(const QString &folder)
{
    QFile record(folder + PartialRecordName);
    if (!record.open(QIODevice::ReadOnly))
        return;
    const QStringList entries = QString::fromUtf8(record.read(1024 * 1024)).split(u'\n', Qt::SkipEmptyParts);
    static const QRegularExpression partialName(QStringLiteral("^\\..+\\.[a-z0-9]{6}\\.[A-Za-z0-9]+$"));
    for (const QString &partial : entries) {
        if (partialName.match(QFileInfo(partial).fileName()).hasMatch() && QFileInfo(partial).isFile())
            QFile::remove(partial);
    }
    for (const QString &made : entries) {
        if (made.endsWith(u'/'))
            QDir().rmdir(made);
    }
}

} // namespace

void JobFolder::RecordPartial(const QString &partialPath)
{
    recorded_ << QDir::fromNativeSeparators(partialPath);
    WriteRecord();
}

void JobFolder::RecordMadeFolder(const QString &folder)
{
    recorded_ << QDir::cleanPath(QDir::fromNativeSeparators(folder)) + u'/';
    WriteRecord();
}

// Whole or not at all, so that a kill while it is written leaves the last one.
void JobFolder::WriteRecord() const
{
    QSaveFile record(path_ + PartialRecordName);
    if (record.open(QIODevice::WriteOnly))
        record.write(recorded_.join(u'\n').toUtf8());
    record.commit();
}

QString KeptConversionLogPath()
{
    return GetJobTempFolder() + LogName;
}

void RemoveAbandonedJobFolders()
{
    const QDir privateFolder(GetJobTempFolder());
    const QStringList folders =
        privateFolder.entryList({FolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : folders) {
        const QString folder = privateFolder.filePath(name) + u'/';
        // A folder so new that its lock may not be there yet belongs to a
        // copy that is just starting its job.
        if (!QFileInfo::exists(folder + LockName)
            && QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        const std::unique_ptr<QLockFile> lock = LockIn(folder);
        if (!lock->tryLock(0))
            continue;
        lock->unlock();
        RemoveRecordedPartials(folder);
        QDir(folder).removeRecursively();
    }
}

std::unique_ptr<JobFolder> JobFolder::Create(Message &refusal)
{
    if (const QString reason = PrepareJobTempFolder(); !reason.isEmpty()) {
        refusal = {Texts::TempFolderUnusable, {QDir::toNativeSeparators(GetJobTempFolder()), reason}};
        return nullptr;
    }
    refusal = {};
    RemoveAbandonedJobFolders();
    const QDir privateFolder(GetJobTempFolder());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = RandomName();
        // mkdir fails on a name that exists, so the folder is new and ours.
        if (!privateFolder.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            continue;
        const QString folder = IncludeTrailingPathDelimiter(QDir::toNativeSeparators(privateFolder.filePath(name)));
        std::unique_ptr<QLockFile> lock = LockIn(folder);
        if (!lock->tryLock(0)) {
            QDir(folder).removeRecursively();
            break;
        }
        return std::unique_ptr<JobFolder>(new JobFolder(folder, std::move(lock)));
    }
    refusal = {Texts::TempFolderFull, {QDir::toNativeSeparators(GetJobTempFolder())}};
    return nullptr;
}

JobFolder::JobFolder(QString path, std::unique_ptr<QLockFile> lock) : path_(std::move(path)), lock_(std::move(lock))
{
}

JobFolder::~JobFolder()
{
    lock_->unlock();
    // What cannot go now goes with the next job (RemoveAbandonedJobFolders).
    WithRetriesWhileHeld([this] { return QDir(path_).removeRecursively(); });
}

QString JobFolder::LogPath() const
{
    return path_ + LogName;
}

void JobFolder::KeepLog() const
{
    if (!QFileInfo::exists(LogPath()))
        return;
    QFile::remove(KeptConversionLogPath());
    WithRetriesWhileHeld([this] { return QFile::rename(LogPath(), KeptConversionLogPath()); });
}
