#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

// Every address an HLS playlist names, resolved against the playlist's own:
// its segments or variant playlists (the lines that are no tag) and the
// URI="..." of its tags (keys, init sections, renditions).
QList<QUrl> HlsAddresses(const QByteArray &text, const QUrl &playlist);

// Whether the playlist lists other playlists (variants or renditions)
// rather than segments.
bool IsHlsMultivariant(const QByteArray &text);
