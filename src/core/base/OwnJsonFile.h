#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

// One of our own small JSON files beside the settings: an object naming its
// format and version, with one member that holds what it keeps.
struct OwnJsonFormat {
    QString name; // "quarrivale-queue" ...
    int version = 1;
    QString member; // the member that holds the content
    QJsonValue::Type memberType = QJsonValue::Array;
    qint64 sizeLimit = 64 * 1024 * 1024;
};

// What reading the file gave.
struct OwnJsonRead {
    // Undefined when there is no file, or it could not be used.
    QJsonValue content = QJsonValue::Undefined;
    // A file that is not ours in this form (damaged, another program's or
    // version's, too large) was moved here.
    QString setAside;
    // The system's reason when the file is there but could not be opened or
    // read: it is left as it is, and never written over meanwhile.
    QString unreadable;
};

OwnJsonRead ReadOwnJsonFile(const QString &path, const OwnJsonFormat &format);

// Writes the file whole through a new file and a rename, holding its lock;
// empty on success, otherwise the reason.
QString WriteOwnJsonFile(const QString &path, const OwnJsonFormat &format, const QJsonValue &content);

// Reads the file, changes what it holds and writes it back, holding its lock
// from the read to the rename, so that two running copies lose none of each
// other's changes. change gets the content (Undefined when there is none)
// and gives the new one, Undefined when nothing is to change. A file that
// cannot be opened is neither changed nor written.
struct OwnJsonUpdate {
    OwnJsonRead read;
    QString reason; // why it was not written; empty when it was, or had not to be
};
OwnJsonUpdate UpdateOwnJsonFile(const QString &path, const OwnJsonFormat &format,
                                const std::function<QJsonValue(const QJsonValue &)> &change);

// The lock beside the file, "<its name>.lock", held for one read and write:
// a lock whose program has ended (killed in the middle) is taken at once, as
// is one of another host older than the stale time; a running copy's lock
// is waited for, but not for ever: then the write fails with the system's
// "busy" reason. Tests shorten the wait.
QString OwnJsonLockPath(const QString &path);
struct OwnJsonLockTiming {
    int waitMs = 10000;
    int staleMs = 8000;
};
OwnJsonLockTiming &OwnJsonLockTimings();

// A trouble met with one of these files, for the person to be told once.
struct OwnJsonTrouble {
    QString path;
    QString unreadable; // the system's reason: the file is left as it is
    QString setAside;   // damaged: moved here, and a new one begun

    bool operator==(const OwnJsonTrouble &) const = default;
};

// The troubles that one reader of a file met, each given out once: a file
// that stays unreadable for the same reason is not told of again.
class OwnJsonTroubles {
public:
    void Note(const QString &path, const OwnJsonRead &read);
    QList<OwnJsonTrouble> Take();

private:
    QList<OwnJsonTrouble> pending_;
    QList<OwnJsonTrouble> given_;
};
