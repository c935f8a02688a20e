#include "core/job/PlaylistDescription.h"

#include "core/job/VideoLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A video of the service: its watch page, from the entry's address or,
// for the service's own entries, from its id.
QString WatchLinkOf(const QJsonObject &entry)
{
    const QString key = entry.value(QLatin1String("ie_key")).toString();
    if (!key.isEmpty() && key.compare(QLatin1String("Youtube"), Qt::CaseInsensitive) != 0)
        return {};
    QString link = entry.value(QLatin1String("url")).toString();
    const QString id = entry.value(QLatin1String("id")).toString();
    if (!link.startsWith(QLatin1String("http")) && !id.isEmpty() && !id.contains(QLatin1Char('/')))
        link = WatchUrlPrefix + id;
    link = NormaliseVideoLink(link);
    const QUrl url(link);
    if (!IsAcceptedVideoLink(link) || QUrlQuery(url).queryItemValue(QStringLiteral("v")).isEmpty())
        return {};
    return link;
}

} // namespace

QString PlaylistIdOf(const QString &link)
{
    return QUrlQuery(QUrl(NormaliseVideoLink(link))).queryItemValue(QStringLiteral("list"));
}

bool IsPlaylistPage(const QString &link)
{
    const QUrl url(NormaliseVideoLink(link));
    return url.path() == QLatin1String("/playlist") && !PlaylistIdOf(link).isEmpty();
}

QStringList PlaylistArguments(const QString &link, const QString &cookiesBrowser)
{
    QStringList arguments{QStringLiteral("--flat-playlist"), QStringLiteral("--dump-single-json"),
                          QStringLiteral("--yes-playlist"), QStringLiteral("--no-warnings")};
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
        return {Texts::NoDescription, {}};
    const QJsonObject list = document.object();
    if (!list.value(QLatin1String("entries")).isArray())
        return {Texts::NoDescription, {}};
    playlist.title = list.value(QLatin1String("title")).toString();
    for (const QJsonValue &value : list.value(QLatin1String("entries")).toArray()) {
        if (playlist.entries.size() >= PlaylistEntryLimit)
            break;
        const QJsonObject entry = value.toObject();
        const QString link = WatchLinkOf(entry);
        if (!link.isEmpty())
            playlist.entries.append({link, entry.value(QLatin1String("title")).toString()});
    }
    return {};
}
