#pragma once

#include "core/base/OwnJsonFile.h"
#include "core/job/QueueFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

// Where the running copies of the program keep their queues: one file each.
QString QueueFolder();

// This copy's own queue file, "queue-<id>.json" in the folder, locked
// ("queue-<id>.lock") for as long as the object lives, so that no other copy
// offers or takes its rows meanwhile. The file stays when the copy ends:
// what still waits in it is offered at the next start.
class OwnQueueFile {
public:
    explicit OwnQueueFile(const QString &folder);
    ~OwnQueueFile();
    OwnQueueFile(const OwnQueueFile &) = delete;
    OwnQueueFile &operator=(const OwnQueueFile &) = delete;

    const QString &Path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The queues of copies that no longer run (closed or killed) and the single
// file of earlier versions, each locked by this copy while it lives, so that
// a copy started meanwhile never offers the same rows. A damaged file is set
// aside and gives no rows; one that cannot be opened is left as it is, for
// a later start.
class LeftQueues {
public:
    LeftQueues(const QString &folder, const QString &ownPath, const QString &olderFile = QueueFilePath());
    ~LeftQueues();
    LeftQueues(const LeftQueues &) = delete;
    LeftQueues &operator=(const LeftQueues &) = delete;

    // Their rows, the oldest file's first.
    const QList<QueueEntry> &Entries() const { return entries_; }
    // Where damaged ones were set aside.
    const QStringList &SetAside() const { return setAside_; }
    // The ones that could not be opened, and why.
    const QList<OwnJsonTrouble> &Unreadable() const { return unreadable_; }
    // Their rows have been taken into this copy's queue, or given up: the
    // files go.
    void RemoveFiles();

private:
    struct Claimed;
    std::vector<std::unique_ptr<Claimed>> claimed_;
    QList<QueueEntry> entries_;
    QStringList setAside_;
    QList<OwnJsonTrouble> unreadable_;
};

// The lock file that guards a queue file.
QString QueueLockPath(const QString &queueFile);
