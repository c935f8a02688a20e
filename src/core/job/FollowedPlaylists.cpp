/*
 * Keeps the followed playlists as one JSON list on disk, with no copy in memory: lookups read the
 * file anew, and each change hands UpdateOwnJsonFile a function that parses the content it is
 * given, edits that list and returns the new content. Know and Failed both go through Change,
 * which acts only on a playlist still in the file. NewVideosOf uses the known ids and failure
 * counts gathered this way to pick what a check queues.
 */
#include "core/job/FollowedPlaylists.h"

#include "core/base/OwnJsonFile.h"
#include "core/base/Paths.h"
#include "core/job/VideoLink.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

OwnJsonFormat FollowedFormat()
{
    return {QStringLiteral("quarrivale-followed-playlists"), 1, QStringLiteral("playlists"), QJsonValue::Array,
            16 * 1024 * 1024};
}

// PlaylistFrom looks up the same keys; one changed on one side only would read back as an empty
// text, 0 or an empty list, without an error.
QJsonObject PlaylistObject(const FollowedPlaylist &playlist)
{
    QJsonObject failures;
    for (auto failed = playlist.failures.cbegin(); failed != playlist.failures.cend(); ++failed)
        failures.insert(failed.key(), failed.value());
    return {{"id", playlist.id},
            {"title", playlist.title},
            {"folder", playlist.folder},
            {"profile", playlist.profileIndex},
            {"volume", playlist.volumeIndex},
            {"known", QJsonArray::fromStringList(playlist.known)},
            {"failed", failures}};
}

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
    const QJsonObject failures = object.value(QLatin1String("failed")).toObject();
    for (auto failed = failures.begin(); failed != failures.end(); ++failed) {
        // A missing count reads as 0 later on, so a count that is 0, negative or no number is
        // dropped here.
        if (failed.value().toInt() > 0)
            playlist.failures.insert(failed.key(), failed.value().toInt());
    }
    return playlist;
}

// The id and the folder together identify an entry: one list followed into two folders is two
// entries, each with its own known videos and failures.
bool SamePlaylist(const FollowedPlaylist &one, const QString &id, const QString &folder)
{
    return one.id == id && SameFilePath(one.folder, folder);
}

QList<FollowedPlaylist> PlaylistsIn(const QJsonValue &content)
{
    QList<FollowedPlaylist> playlists;
    for (const QJsonValue &value : content.toArray()) {
        const FollowedPlaylist playlist = PlaylistFrom(value.toObject());
        // An entry without an id or a folder is passed over; since changes write back the list
        // made here, the next one written also drops it from the file.
        if (!playlist.id.isEmpty() && !playlist.folder.isEmpty())
            playlists << playlist;
    }
    return playlists;
}

QJsonArray ContentOf(const QList<FollowedPlaylist> &playlists)
{
    QJsonArray list;
    for (const FollowedPlaylist &playlist : playlists)
        list.append(PlaylistObject(playlist));
    return list;
}

void AddKnown(FollowedPlaylist &playlist, const QStringList &videoIds)
{
    for (const QString &videoId : videoIds) {
        if (!playlist.known.contains(videoId))
            playlist.known << videoId;
        playlist.failures.remove(videoId);
    }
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
    return OwnDataPath(QStringLiteral("followed-playlists.json"));
}

void FollowedPlaylists::Note(const OwnJsonRead &read) const
{
    // The path stays until another file is set aside: a clean read after the damaged one would
    // otherwise erase it before SetAsidePath is asked.
    if (!read.setAside.isEmpty())
        setAside_ = read.setAside;
    troubles_.Note(path_, read);
}

QList<FollowedPlaylist> FollowedPlaylists::List() const
{
    const OwnJsonRead read = ReadOwnJsonFile(path_, FollowedFormat());
    Note(read);
    return PlaylistsIn(read.content);
}

std::optional<FollowedPlaylist> FollowedPlaylists::Find(const QString &id, const QString &folder) const
{
    for (const FollowedPlaylist &playlist : List()) {
        if (SamePlaylist(playlist, id, folder))
            return playlist;
    }
    return std::nullopt;
}

QString FollowedPlaylists::Follow(const FollowedPlaylist &playlist)
{
    const OwnJsonUpdate update = UpdateOwnJsonFile(path_, FollowedFormat(), [&](const QJsonValue &content) {
        QList<FollowedPlaylist> playlists = PlaylistsIn(content);
        const auto same = std::find_if(playlists.begin(), playlists.end(), [&](const FollowedPlaylist &each) {
            return SamePlaylist(each, playlist.id, playlist.folder);
        });
        if (same == playlists.end()) {
            playlists << playlist;
        } else {
            // Title, profile and volume come from the new entry, the history from both. If the
            // file knows a and b and counts 2 failures for c, following again with c and d known
            // gives c, d, a, b and no count for c.
            FollowedPlaylist followed = playlist;
            followed.failures = same->failures;
            AddKnown(followed, same->known);
            // These ids are in the list already; the call is needed to remove their failure
            // counts, just taken over from the file.
            AddKnown(followed, playlist.known);
            *same = followed;
        }
        return ContentOf(playlists);
    });
    Note(update.read);
    return update.reason;
}

QString FollowedPlaylists::Unfollow(const QString &id, const QString &folder)
{
    const OwnJsonUpdate update = UpdateOwnJsonFile(path_, FollowedFormat(), [&](const QJsonValue &content) {
        QList<FollowedPlaylist> playlists = PlaylistsIn(content);
        playlists.removeIf([&](const FollowedPlaylist &each) { return SamePlaylist(each, id, folder); });
        return ContentOf(playlists);
    });
    Note(update.read);
    return update.reason;
}

bool FollowedPlaylists::Change(const QString &id, const QString &folder,
                               const std::function<void(FollowedPlaylist &)> &change, QString &reason)
{
    // Set while the file's current content is at hand, so it tells whether the playlist is
    // followed now, not at some earlier List.
    bool followed = false;
    const OwnJsonUpdate update =
        UpdateOwnJsonFile(path_, FollowedFormat(), [&](const QJsonValue &content) -> QJsonValue {
            QList<FollowedPlaylist> playlists = PlaylistsIn(content);
            for (FollowedPlaylist &playlist : playlists) {
                if (SamePlaylist(playlist, id, folder)) {
                    followed = true;
                    change(playlist);
                }
            }
            // One no longer followed stays so.
            return followed ? QJsonValue(ContentOf(playlists)) : QJsonValue(QJsonValue::Undefined);
        });
    Note(update.read);
    reason = update.reason;
    // A match alone is not enough: the entry may have been changed in the list and the file still
    // not written.
    return followed && reason.isEmpty();
}

QString FollowedPlaylists::Know(const QString &id, const QString &folder, const QStringList &videoIds)
{
    QString reason;
    if (!videoIds.isEmpty())
        Change(
            id, folder, [&](FollowedPlaylist &playlist) { AddKnown(playlist, videoIds); }, reason);
    return reason;
}

int FollowedPlaylists::Failed(const QString &id, const QString &folder, const QString &videoId)
{
    int count = 0;
    QString reason;
    const bool changed = Change(
        id, folder,
        [&](FollowedPlaylist &playlist) {
            // A video already known is not counted, and the result is then 0. For any other, the
            // first failure creates the entry at 0 and raises it to 1.
            if (!playlist.known.contains(videoId))
                count = ++playlist.failures[videoId];
        },
        reason);
    return changed ? count : 0;
}

int &FollowedCheckIntervalMs()
{
    static int interval = 24 * 60 * 60 * 1000;
    return interval;
}

// One id per entry, in the listing's order; a video listed twice gives its id twice.
QStringList VideoIdsOf(const PlaylistDescription &listing)
{
    QStringList ids;
    for (const PlaylistEntry &entry : listing.entries)
        ids << ClassifyLink(entry.link).videoId;
    return ids;
}

QList<PlaylistEntry> NewVideosOf(const FollowedPlaylist &followed, const PlaylistDescription &listing,
                                 const QSet<QString> &leftOut)
{
    QSet<QString> done(followed.known.cbegin(), followed.known.cend());
    done.unite(leftOut);
    QList<PlaylistEntry> fresh;
    for (const PlaylistEntry &entry : listing.entries) {
        const QString id = ClassifyLink(entry.link).videoId;
        // A video without a count reads as 0 failures; with a limit of 3, one at 2 is still taken
        // and one at 3 is not. Entries beyond the limit per check are not marked anywhere, so a
        // later check can take them.
        if (fresh.size() < FollowedVideosPerCheck && !done.contains(id)
            && followed.failures.value(id) < FollowedTriesPerVideo) {
            fresh << entry;
            done.insert(id); // a video the list holds twice is queued once
        }
    }
    return fresh;
}
