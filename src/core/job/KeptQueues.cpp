#include "core/job/KeptQueues.h"

#include "core/base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <algorithm>

namespace {

std::unique_ptr<QLockFile> LockOf(const QString &queueFile)
{
    auto lock = std::make_unique<QLockFile>(QueueLockPath(queueFile));
    // Held for a whole run: only a lock whose program has ended is stale.
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

} // namespace

struct LeftQueues::Claimed {
    QString path;
    std::unique_ptr<QLockFile> lock;
};

QString QueueFolder()
{
    return OwnDataPath(QStringLiteral("queues/"));
}

QString QueueLockPath(const QString &queueFile)
{
    return QFileInfo(queueFile).absolutePath() + u'/' + QFileInfo(queueFile).completeBaseName()
        + QStringLiteral(".lock");
}

OwnQueueFile::OwnQueueFile(const QString &folder)
{
    QDir().mkpath(folder);
    // A name no other copy has taken: its lock is ours.
    for (int attempt = 0; attempt < 8 && !lock_; ++attempt) {
        path_ = QDir(folder).filePath(
            QStringLiteral("queue-%1.json").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(path_))
            lock_ = LockOf(path_);
    }
}

OwnQueueFile::~OwnQueueFile() = default;

LeftQueues::LeftQueues(const QString &folder, const QString &ownPath, const QString &olderFile)
{
    QStringList files;
    if (QFileInfo::exists(olderFile))
        files << olderFile;
    const QFileInfoList found =
        QDir(folder).entryInfoList({QStringLiteral("queue-*.json")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &file : found) {
        if (file.absoluteFilePath() != QFileInfo(ownPath).absoluteFilePath())
            files << file.absoluteFilePath();
    }
    for (const QString &file : files) {
        std::unique_ptr<QLockFile> lock = LockOf(file);
        if (!lock)
            continue; // its copy still runs, or another copy is taking it
        const LoadedQueue loaded = LoadQueue(file);
        if (!loaded.unreadable.isEmpty()) {
            unreadable_ << OwnJsonTrouble{file, loaded.unreadable, {}};
            continue;
        }
        if (!loaded.setAsidePath.isEmpty())
            setAside_ << loaded.setAsidePath;
        entries_ << loaded.entries;
        claimed_.push_back(std::make_unique<Claimed>(Claimed{file, std::move(lock)}));
    }
}

LeftQueues::~LeftQueues() = default;

void LeftQueues::RemoveFiles()
{
    for (const std::unique_ptr<Claimed> &claimed : claimed_) {
        QFile::remove(claimed->path);
        // A lock its copy left when it was killed in the middle of a write.
        QFile::remove(OwnJsonLockPath(claimed->path));
    }
    // The locks go last: until the files are gone, no other copy takes them.
    claimed_.clear();
    entries_.clear();
}
