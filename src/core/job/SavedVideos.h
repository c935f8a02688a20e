#pragma once

#include "core/base/OwnJsonFile.h"

#include <QList>
#include <QSet>
#include <QString>

// The videos saved in each output folder, and in which kind of file, so that
// a playlist saved again can leave out what is already there. They are kept
// in one small file beside the queues, never in the person's folders; each
// change is read, merged and written back in one step under the file's lock,
// so that two running copies lose none of each other's. A damaged file is
// set aside and the list starts again empty; one that cannot be opened is
// left as it is and nothing is noted meanwhile.
class SavedVideos {
public:
    explicit SavedVideos(QString filePath = DefaultPath());

    static QString DefaultPath();
    const QString &FilePath() const { return path_; }

    // Notes the video as saved in the folder as a file of that extension, at
    // the path it was written to (the file, or the folder of a split album),
    // beside the other files it was saved as; empty on success, otherwise
    // why the file could not be written.
    QString Remember(const QString &folder, const QString &videoId, const QString &extension, const QString &saved);
    // The ids of the videos saved in the folder as files of that extension
    // of which a file (or album folder) is still there; a video noted
    // without its path, as earlier versions did, counts as saved.
    QSet<QString> In(const QString &folder, const QString &extension) const;
    // Where the last damaged file was set aside; empty when none was.
    const QString &SetAsidePath() const { return setAside_; }
    // The troubles met with the file since last asked, each given once.
    QList<OwnJsonTrouble> TakeTroubles() const { return troubles_.Take(); }

private:
    void Note(const OwnJsonRead &read) const;

    QString path_;
    mutable QString setAside_;
    mutable OwnJsonTroubles troubles_;
};
