/*
 * Keeps followed playlists in a JSON file and works out which videos of a fresh listing are new.
 * Nothing is cached: Follow and Unfollow read every entry through List, change that copy and hand
 * it to Write, which stores the whole array again. An entry is told apart by id and folder
 * together, so one playlist can be followed into two folders. NewVideosOf and VideoIdsOf touch no
 * file and derive ids alike, so the ids of one listing can serve as the known ones for the next.
 */
#include "core/job/FollowedPlaylists.h"

#include "core/base/OwnJsonFile.h"
#include "core/base/Paths.h"
#include "core/job/VideoLink.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace {

OwnJsonFormat FollowedFormat()
{
    return {QStringLiteral("quarrivale-followed-playlists"), 1, QStringLiteral("playlists"), QJsonValue::Array,
            16 * 1024 * 1024};
}

// The keys must match those PlaylistFrom reads: one renamed on one side only would come back empty
// or 0.
QJsonObject PlaylistObject(const FollowedPlaylist &playlist)
{
    return {{"id", playlist.id},
            {"title", playlist.title},
            {"folder", playlist.folder},
            {"profile", playlist.profileIndex},
            {"volume", playlist.volumeIndex},
            {"known", QJsonArray::fromStringList(playlist.known)}};
}

// A missing or wrongly typed value raises no error but becomes an empty string, 0 or an empty
// list.
FollowedPlaylist PlaylistFrom(const QJsonObject &object)
{
    FollowedPlaylist playlist;
    playlist.id = object.value(QLatin1String("id")).toString();
    playlist.title = object.value(QLatin1String("title")).toString();
    playlist.folder = object.value(QLatin1String("folder")).toString();
    playlist.profileIndex = object.value(QLatin1String("profile")).toInt();
    playlist.volumeIndex = object.value(QLatin1String("volume")).toInt();
    for (const QJsonValue &id : object.value(QLatin1String("known")).toArray())
        playlist.known << id.toString();
    return playlist;
}

bool SamePlaylist(const FollowedPlaylist &one, const QString &id, const QString &folder)
{
    return one.id == id && SameFilePath(one.folder, folder);
}

} // namespace

QString FollowedPlaylist::Address() const
{
    return QStringLiteral("https://www.youtube.com/playlist?list=") + id;
}

FollowedPlaylists::FollowedPlaylists(QString filePath) : path_(std::move(filePath))
{
}

QString FollowedPlaylists::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pellworth/Quarrivale-followed-playlists.json");
}

QList<FollowedPlaylist> FollowedPlaylists::List() const
{
    QList<FollowedPlaylist> playlists;
    for (const QJsonValue &value : ReadOwnJsonFile(path_, FollowedFormat(), setAside_).toArray()) {
        const FollowedPlaylist playlist = PlaylistFrom(value.toObject());
        // An entry dropped here also leaves the file at the next Follow or Unfollow, since they
        // write back what List returned.
        if (!playlist.id.isEmpty() && !playlist.folder.isEmpty())
            playlists << playlist;
    }
    return playlists;
}

QString FollowedPlaylists::Follow(const FollowedPlaylist &playlist)
{
    QList<FollowedPlaylist> playlists = List();
    const auto same = std::find_if(playlists.begin(), playlists.end(), [&](const FollowedPlaylist &each) {
        return SamePlaylist(each, playlist.id, playlist.folder);
    });
    // The old entry keeps its place but is replaced whole, known ids included, so the caller
    // passes those that must stay known.
    if (same != playlists.end())
        *same = playlist;
    else
        playlists << playlist;
    return Write(playlists);
}

QString FollowedPlaylists::Unfollow(const QString &id, const QString &folder)
{
    QList<FollowedPlaylist> playlists = List();
    playlists.removeIf([&](const FollowedPlaylist &each) { return SamePlaylist(each, id, folder); });
    return Write(playlists);
}

QString FollowedPlaylists::Write(const QList<FollowedPlaylist> &playlists) const
{
    QJsonArray list;
    for (const FollowedPlaylist &playlist : playlists)
        list.append(PlaylistObject(playlist));
    return WriteOwnJsonFile(path_, FollowedFormat(), list);
}

QStringList VideoIdsOf(const PlaylistDescription &listing)
{
    QStringList ids;
    for (const PlaylistEntry &entry : listing.entries)
        ids << ClassifyLink(entry.link).videoId;
    return ids;
}

QList<PlaylistEntry> NewVideosOf(const FollowedPlaylist &followed, const PlaylistDescription &listing,
                                 const QSet<QString> &saved)
{
    const QSet<QString> known(followed.known.cbegin(), followed.known.cend());
    QList<PlaylistEntry> fresh;
    for (const PlaylistEntry &entry : listing.entries) {
        const QString id = ClassifyLink(entry.link).videoId;
        // Only videos that pass both checks count towards the limit: with 60 new ones the first 50
        // are returned, and the other 10 can come in a later check as long as they are not added
        // to the known ids.
        if (!known.contains(id) && !saved.contains(id) && fresh.size() < FollowedVideosPerCheck)
            fresh << entry;
    }
    return fresh;
}
