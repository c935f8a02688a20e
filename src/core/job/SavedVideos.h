#pragma once

#include <QSet>
#include <QString>

// The videos saved in each output folder, and in which kind of file, so that
// a playlist saved again can leave out what is already there. They are kept
// in one small file beside the queues, never in the person's folders; each
// change is read, merged and written back in one step, so that two running
// copies lose none of each other's. A damaged file is set aside and the list
// starts again empty.
class SavedVideos {
public:
    explicit SavedVideos(QString filePath = DefaultPath());

    static QString DefaultPath();
    const QString &FilePath() const { return path_; }

    // Notes the video as saved in the folder as a file of that extension;
    // empty on success, otherwise why the file could not be written.
    QString Remember(const QString &folder, const QString &videoId, const QString &extension);
    // The ids of the videos saved in the folder as files of that extension.
    QSet<QString> In(const QString &folder, const QString &extension) const;
    // Where the last damaged file was set aside; empty when none was.
    const QString &SetAsidePath() const { return setAside_; }

private:
    QString path_;
    mutable QString setAside_;
};
