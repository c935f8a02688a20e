#pragma once

#include "core/job/PlaylistDescription.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A playlist that the person follows: its new videos are queued with the
// profile, volume and folder it was followed with.
struct FollowedPlaylist {
    QString id; // the list's id
    QString title;
    QString folder;
    int profileIndex = 0;
    int volumeIndex = 0;
    QStringList known; // the ids of the videos it held when last looked at

    QString Address() const;
    bool operator==(const FollowedPlaylist &) const = default;
};

// The most videos of one followed playlist queued by one check.
inline constexpr qsizetype FollowedVideosPerCheck = 50;

// The followed playlists, in one small file beside the queues. Each change
// is read, merged and written back in one step; a damaged file is set aside
// and the list starts again empty.
class FollowedPlaylists {
public:
    explicit FollowedPlaylists(QString filePath = DefaultPath());

    static QString DefaultPath();

    QList<FollowedPlaylist> List() const;
    // Follows the playlist into its folder, in place of the same list
    // followed into that folder before; empty on success, else why not.
    QString Follow(const FollowedPlaylist &playlist);
    QString Unfollow(const QString &id, const QString &folder);
    // Where the last damaged file was set aside; empty when none was.
    const QString &SetAsidePath() const { return setAside_; }

private:
    QString Write(const QList<FollowedPlaylist> &playlists) const;

    QString path_;
    mutable QString setAside_;
};

// The videos of a fresh listing that the followed playlist did not hold
// before and that were not saved in its folder, in the listing's order, at
// most FollowedVideosPerCheck of them.
QList<PlaylistEntry> NewVideosOf(const FollowedPlaylist &followed, const PlaylistDescription &listing,
                                 const QSet<QString> &saved);
// The ids of the listing's videos.
QStringList VideoIdsOf(const PlaylistDescription &listing);
