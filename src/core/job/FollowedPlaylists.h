#pragma once

#include "core/base/OwnJsonFile.h"
#include "core/job/PlaylistDescription.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A playlist that the person follows: its new videos are queued with the
// profile, volume and folder it was followed with.
struct FollowedPlaylist {
    QString id; // the list's id
    QString title;
    QString folder;
    int profileIndex = 0;
    int volumeIndex = 0;
    // The ids of the videos done with: held when it was followed, saved
    // since, or stopped or removed from the queue by the person.
    QStringList known;
    // The videos that failed, with the number of checks they failed at.
    QMap<QString, int> failures;

    QString Address() const;
    bool operator==(const FollowedPlaylist &) const = default;
};

// The most videos of one followed playlist queued by one check.
inline constexpr qsizetype FollowedVideosPerCheck = 50;
// A video that failed at this many checks is not queued again.
inline constexpr int FollowedTriesPerVideo = 3;
// How often the followed playlists are listed while the program runs
// (milliseconds; a day, tests shorten it).
int &FollowedCheckIntervalMs();

// The followed playlists, in one small file beside the queues. Each change
// is read, merged and written back in one step under the file's lock, so
// that a playlist no longer followed stays so and two running copies keep
// each other's known videos. A damaged file is set aside and the list starts
// again empty; one that cannot be opened is left as it is and lists none.
class FollowedPlaylists {
public:
    explicit FollowedPlaylists(QString filePath = DefaultPath());

    static QString DefaultPath();

    QList<FollowedPlaylist> List() const;
    // The playlist followed into the folder, as the file holds it now.
    std::optional<FollowedPlaylist> Find(const QString &id, const QString &folder) const;
    // Follows the playlist into its folder, in place of the same list
    // followed into that folder before (whose known videos stay known);
    // empty on success, else why not.
    QString Follow(const FollowedPlaylist &playlist);
    QString Unfollow(const QString &id, const QString &folder);
    // The videos are done with (saved, or given up by the person): never
    // queued again. Nothing when the playlist is no longer followed.
    QString Know(const QString &id, const QString &folder, const QStringList &videoIds);
    // The video failed at one more check: how many it has failed at now; 0
    // when the playlist is no longer followed or the file not written.
    int Failed(const QString &id, const QString &folder, const QString &videoId);
    // Where the last damaged file was set aside; empty when none was.
    const QString &SetAsidePath() const { return setAside_; }
    // The troubles met with the file since last asked, each given once.
    QList<OwnJsonTrouble> TakeTroubles() const { return troubles_.Take(); }

private:
    // Changes the playlist in the file, read anew; false when it is not
    // followed there, or the file could not be written.
    bool Change(const QString &id, const QString &folder, const std::function<void(FollowedPlaylist &)> &change,
                QString &reason);
    void Note(const OwnJsonRead &read) const;

    QString path_;
    mutable QString setAside_;
    mutable OwnJsonTroubles troubles_;
};

// The videos of a fresh listing that the followed playlist has not done
// with nor given up on, and that are not among those left out (saved in its
// folder, or queued there already), in the listing's order, at most
// FollowedVideosPerCheck of them.
QList<PlaylistEntry> NewVideosOf(const FollowedPlaylist &followed, const PlaylistDescription &listing,
                                 const QSet<QString> &leftOut);
// The ids of the listing's videos.
QStringList VideoIdsOf(const PlaylistDescription &listing);
