#include "core/job/SavedVideos.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString SavedVideosFormat = QStringLiteral("quarrivale-saved-videos");
constexpr int SavedVideosVersion = 1;
constexpr qint64 SavedVideosSizeLimit = 64 * 1024 * 1024;

// "<id>.<extension>" under each folder's key.
using FolderVideos = QJsonObject;

// What the file holds; an empty list when there is none, and a damaged one
// set aside (its new path in setAside).
FolderVideos LoadSavedVideos(const QString &path, QString &setAside)
{
    QFile file(path);
    if (!file.exists())
        return {};
    const bool readable = file.open(QIODevice::ReadOnly) && file.size() <= SavedVideosSizeLimit;
    QJsonParseError error{};
    const QJsonDocument document = readable ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    file.close();
    const QJsonObject saved = document.object();
    const bool ours = readable && error.error == QJsonParseError::NoError
        && saved.value(QLatin1String("format")).toString() == SavedVideosFormat
        && saved.value(QLatin1String("version")).toInt() == SavedVideosVersion
        && saved.value(QLatin1String("folders")).isObject();
    if (!ours) {
        setAside = SetFileAside(path);
        return {};
    }
    return saved.value(QLatin1String("folders")).toObject();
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
    FolderVideos folders = LoadSavedVideos(path_, setAside_);
    const QString key = PathKey(folder);
    QJsonArray videos = folders.value(key).toArray();
    const QString video = VideoKey(videoId, extension);
    if (videos.contains(video))
        return {};
    videos.append(video);
    folders.insert(key, videos);
    const QJsonObject document{{"format", SavedVideosFormat}, {"version", SavedVideosVersion}, {"folders", folders}};
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    return file.commit() ? QString() : file.errorString();
}

QSet<QString> SavedVideos::In(const QString &folder, const QString &extension) const
{
    const QString suffix = u'.' + extension.toLower();
    QSet<QString> ids;
    for (const QJsonValue &video : LoadSavedVideos(path_, setAside_).value(PathKey(folder)).toArray()) {
        const QString text = video.toString();
        if (text.endsWith(suffix))
            ids.insert(text.chopped(suffix.size()));
    }
    return ids;
}
