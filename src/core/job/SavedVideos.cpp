#include "core/job/SavedVideos.h"

#include "core/base/Paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Under each folder's key, one entry per video: {"video": "<id>.<extension>",
// "path": <the file or album folder as written>}; earlier versions wrote the
// "<id>.<extension>" text alone.
OwnJsonFormat SavedVideosFormat()
{
    return {QStringLiteral("quarrivale-saved-videos"), 1, QStringLiteral("folders"), QJsonValue::Object,
            64 * 1024 * 1024};
}

QString VideoKey(const QString &videoId, const QString &extension)
{
    return videoId + u'.' + extension.toLower();
}

QString VideoOf(const QJsonValue &entry)
{
    return entry.isString() ? entry.toString() : entry.toObject().value(QLatin1String("video")).toString();
}

// Whether what the entry saved is still there; one without a path is taken
// at its word.
bool StillThere(const QJsonValue &entry)
{
    const QString path = entry.toObject().value(QLatin1String("path")).toString();
    return path.isEmpty() || QFileInfo::exists(path);
}

} // namespace

SavedVideos::SavedVideos(QString filePath) : path_(std::move(filePath))
{
}

QString SavedVideos::DefaultPath()
{
    return OwnDataPath(QStringLiteral("saved-videos.json"));
}

void SavedVideos::Note(const OwnJsonRead &read) const
{
    if (!read.setAside.isEmpty())
        setAside_ = read.setAside;
    troubles_.Note(path_, read);
}

QString SavedVideos::Remember(const QString &folder, const QString &videoId, const QString &extension,
                              const QString &saved)
{
    if (videoId.isEmpty() || folder.isEmpty())
        return {};
    const QString key = PathKey(folder);
    const QJsonObject entry{{"video", VideoKey(videoId, extension)}, {"path", saved}};
    const OwnJsonUpdate update =
        UpdateOwnJsonFile(path_, SavedVideosFormat(), [&](const QJsonValue &content) -> QJsonValue {
            QJsonObject folders = content.toObject();
            QJsonArray videos = folders.value(key).toArray();
            if (videos.contains(entry))
                return QJsonValue::Undefined;
            // Each file it was saved as counts while it is there; a note of
            // earlier versions, which names none, is one of these now.
            for (qsizetype i = videos.size() - 1; i >= 0; --i) {
                if (videos[i] == entry.value(QLatin1String("video")))
                    videos.removeAt(i);
            }
            videos.append(entry);
            folders.insert(key, videos);
            return folders;
        });
    Note(update.read);
    return update.reason;
}

QSet<QString> SavedVideos::In(const QString &folder, const QString &extension) const
{
    const QString suffix = u'.' + extension.toLower();
    QSet<QString> ids;
    const OwnJsonRead read = ReadOwnJsonFile(path_, SavedVideosFormat());
    Note(read);
    for (const QJsonValue &entry : read.content.toObject().value(PathKey(folder)).toArray()) {
        const QString video = VideoOf(entry);
        if (video.endsWith(suffix) && StillThere(entry))
            ids.insert(video.chopped(suffix.size()));
    }
    return ids;
}
