/*
 * Keeps one JSON object that maps each folder's key to an array of names such as "abc.mp4".
 * Remember and In read the file afresh on each call and hold no copy of it. Both must build the
 * key with PathKey and put the extension in lower case, or one would not find what the other
 * wrote.
 */
#include "core/job/SavedVideos.h"

#include "core/base/OwnJsonFile.h"
#include "core/base/Paths.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// "<id>.<extension>" under each folder's key.
OwnJsonFormat SavedVideosFormat()
{
    return {QStringLiteral("quarrivale-saved-videos"), 1, QStringLiteral("folders"), QJsonValue::Object,
            64 * 1024 * 1024};
}

QString VideoKey(const QString &videoId, const QString &extension)
{
    return videoId + u'.' + extension.toLower();
}

} // namespace

SavedVideos::SavedVideos(QString filePath) : path_(std::move(filePath))
{
}

QString SavedVideos::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pellworth/Quarrivale-saved-videos.json");
}

QString SavedVideos::Remember(const QString &folder, const QString &videoId, const QString &extension)
{
    if (videoId.isEmpty() || folder.isEmpty())
        return {};
    QJsonObject folders = ReadOwnJsonFile(path_, SavedVideosFormat(), setAside_).toObject();
    const QString key = PathKey(folder);
    QJsonArray videos = folders.value(key).toArray();
    const QString video = VideoKey(videoId, extension);
    // Already noted, so nothing is written, and the empty result counts as success.
    if (videos.contains(video))
        return {};
    videos.append(video);
    folders.insert(key, videos);
    return WriteOwnJsonFile(path_, SavedVideosFormat(), folders);
}

QSet<QString> SavedVideos::In(const QString &folder, const QString &extension) const
{
    // The dot belongs to the suffix: "MP4" gives ".mp4", so "abc.mp4" loses four characters and
    // leaves "abc", while "abc.xmp4" does not match.
    const QString suffix = u'.' + extension.toLower();
    QSet<QString> ids;
    const QJsonObject folders = ReadOwnJsonFile(path_, SavedVideosFormat(), setAside_).toObject();
    for (const QJsonValue &video : folders.value(PathKey(folder)).toArray()) {
        const QString text = video.toString();
        if (text.endsWith(suffix))
            ids.insert(text.chopped(suffix.size()));
    }
    return ids;
}
