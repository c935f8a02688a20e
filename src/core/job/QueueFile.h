#pragma once

#include <QList>
#include <QString>

// Where a queued video stands.
enum class QueueState { Waiting, Downloading, Converting, Saved, Failed, Stopped };

// One queued video with the choices made when it was queued.
struct QueueEntry {
    QString link;
    QString title; // empty until youtube-dl has named it
    int profileIndex = 0;
    int volumeIndex = 0;
    QString folder;
    QueueState state = QueueState::Waiting;
    QString reason;       // why it failed
    QString result;       // the saved file
    bool renamed = false; // saved under a free name beside a file of this queue's
    // The part of the video to save, as typed; empty: from the start, to the end.
    QString partFrom;
    QString partTo;
    bool oneFilePerChapter = false; // a sound profile's file cut at the chapters
    QString followedList;           // the followed playlist that queued it (its folder is the row's)

    bool operator==(const QueueEntry &other) const = default;
};

// The queue as it was last kept: our own versioned JSON file beside the
// settings, replaced as a whole through a new file and a rename.
inline constexpr int QueueFileVersion = 1;
inline constexpr qsizetype QueueEntryLimit = 10000;
QString QueueFilePath();

// Empty on success, otherwise the system's reason; the kept file is then
// as it was.
QString SaveQueue(const QList<QueueEntry> &entries, const QString &path);

struct LoadedQueue {
    QList<QueueEntry> entries;
    // A file that could not be read is moved here, never lost nor read again.
    QString setAsidePath;
    // The system's reason when the file could not be opened: it is left as it is.
    QString unreadable;
};

// The kept queue; none when there is no file. A video that was in hand when
// the program ended comes back waiting, to start again from its beginning.
// Values out of range are read as the defaults; a damaged file, or one of
// another version, is set aside and gives no entries, as does one that
// cannot be opened, which stays where it is.
LoadedQueue LoadQueue(const QString &path);

// How many videos are still to be saved.
qsizetype WaitingCount(const QList<QueueEntry> &entries);
