/*
 * Scans playlist text line by line as plain strings, without building a playlist model or keeping
 * state between calls.
 */
#include "core/net/HlsPlaylist.h"

#include <QRegularExpression>

QList<QUrl> HlsAddresses(const QByteArray &text, const QUrl &playlist)
{
    // The name must open the line or follow a colon or comma, so X-URI="a" is not taken for
    // URI="a".
    static const QRegularExpression uriAttribute(QStringLiteral("(?:^|[:,])URI=\"([^\"]*)\""));
    QList<QUrl> addresses;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw.trimmed());
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#')) {
            addresses << playlist.resolved(QUrl(line));
            continue;
        }
        for (auto found = uriAttribute.globalMatch(line); found.hasNext();)
            addresses << playlist.resolved(QUrl(found.next().captured(1)));
    }
    return addresses;
}

bool IsHlsMultivariant(const QByteArray &text)
{
    return text.contains("#EXT-X-STREAM-INF") || text.contains("#EXT-X-MEDIA:");
}
