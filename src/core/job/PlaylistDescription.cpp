#include "core/job/PlaylistDescription.h"

#include "core/job/VideoLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool IsWatchLink(const QString &link)
{
    return IsAcceptedVideoLink(link) && !QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("v")).isEmpty();
}

// A video of the service: its watch page, from the entry's address or, for
// the service's own entries whose address is no watch page (Shorts, or an id
// alone), from its id.
QString WatchLinkOf(const QJsonObject &entry)
{
    const QString key = entry.value(QLatin1String("ie_key")).toString();
    if (!key.isEmpty() && key.compare(QLatin1String("Youtube"), Qt::CaseInsensitive) != 0)
        return {};
    const QString address = entry.value(QLatin1String("url")).toString();
    const QString link = NormaliseVideoLink(address);
    if (IsWatchLink(link))
        return link;
    const QString id = entry.value(QLatin1String("id")).toString();
    const bool ours = !key.isEmpty() || !address.startsWith(QLatin1String("http")) || IsAcceptedVideoLink(link);
    static const QRegularExpression videoId(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!ours || !videoId.match(id).hasMatch())
        return {};
    return WatchUrlPrefix + id;
}

// An entry the listing itself marks as no longer there or not for everyone.
bool MarkedUnavailable(const QJsonObject &entry)
{
    static const QStringList closed{QStringLiteral("private"), QStringLiteral("needs_auth"),
                                    QStringLiteral("premium_only"), QStringLiteral("subscriber_only")};
    static const QStringList gone{QStringLiteral("[Private video]"), QStringLiteral("[Deleted video]")};
    return closed.contains(entry.value(QLatin1String("availability")).toString())
        || gone.contains(entry.value(QLatin1String("title")).toString());
}

} // namespace

QStringList PlaylistArguments(const QString &link, const QString &cookiesBrowser)
{
    // Only as many as are taken: a listing of every video of a huge playlist
    // would outgrow what is read of youtube-dl's answer, and takes longer.
    // Its warnings go to standard error, read apart from the listing.
    QStringList arguments{QStringLiteral("--flat-playlist"), QStringLiteral("--dump-single-json"),
                          QStringLiteral("--yes-playlist"), QStringLiteral("--playlist-items"),
                          QStringLiteral("1:%1").arg(PlaylistEntryLimit)};
    if (!cookiesBrowser.isEmpty())
        arguments << QStringLiteral("--cookies-from-browser") << cookiesBrowser;
    arguments << QStringLiteral("--") << link;
    return arguments;
}

Message ReadPlaylistDescription(const QByteArray &json, PlaylistDescription &playlist)
{
    playlist = PlaylistDescription();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {Texts::NoPlaylistDescription, {}};
    const QJsonObject list = document.object();
    if (!list.value(QLatin1String("entries")).isArray())
        return {Texts::NoPlaylistDescription, {}};
    playlist.title = list.value(QLatin1String("title")).toString();
    for (const QJsonValue &value : list.value(QLatin1String("entries")).toArray()) {
        if (playlist.entries.size() >= PlaylistEntryLimit)
            break;
        const QJsonObject entry = value.toObject();
        const QString link = WatchLinkOf(entry);
        if (!link.isEmpty() && MarkedUnavailable(entry))
            ++playlist.unavailable;
        else if (!link.isEmpty())
            playlist.entries.append({link, entry.value(QLatin1String("title")).toString()});
    }
    return {};
}
