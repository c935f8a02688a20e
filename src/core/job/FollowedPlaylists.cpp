#include "core/job/FollowedPlaylists.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/job/VideoLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString FollowedFormat = QStringLiteral("quarrivale-followed-playlists");
constexpr int FollowedVersion = 1;
constexpr qint64 FollowedSizeLimit = 16 * 1024 * 1024;

QJsonObject PlaylistObject(const FollowedPlaylist &playlist)
{
    return {{"id", playlist.id},
            {"title", playlist.title},
            {"folder", playlist.folder},
            {"profile", playlist.profileIndex},
            {"volume", playlist.volumeIndex},
            {"known", QJsonArray::fromStringList(playlist.known)}};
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
    QFile file(path_);
    if (!file.exists())
        return {};
    const bool readable = file.open(QIODevice::ReadOnly) && file.size() <= FollowedSizeLimit;
    QJsonParseError error{};
    const QJsonDocument document = readable ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    file.close();
    const QJsonObject followed = document.object();
    const bool ours = readable && error.error == QJsonParseError::NoError
        && followed.value(QLatin1String("format")).toString() == FollowedFormat
        && followed.value(QLatin1String("version")).toInt() == FollowedVersion
        && followed.value(QLatin1String("playlists")).isArray();
    if (!ours) {
        setAside_ = SetFileAside(path_);
        return {};
    }
    QList<FollowedPlaylist> playlists;
    for (const QJsonValue &value : followed.value(QLatin1String("playlists")).toArray()) {
        const FollowedPlaylist playlist = PlaylistFrom(value.toObject());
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
    const QJsonObject document{{"format", FollowedFormat}, {"version", FollowedVersion}, {"playlists", list}};
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    return file.commit() ? QString() : file.errorString();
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
        if (!known.contains(id) && !saved.contains(id) && fresh.size() < FollowedVideosPerCheck)
            fresh << entry;
    }
    return fresh;
}
