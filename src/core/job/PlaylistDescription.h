#pragma once

#include "core/text/LanguagePack.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One video of a playlist, as youtube-dl lists it without looking into it.
struct PlaylistEntry {
    QString link; // its watch page
    QString title;
};

struct PlaylistDescription {
    QString title;
    QList<PlaylistEntry> entries;
    // Videos the listing marks private or deleted, left out of the entries.
    qsizetype unavailable = 0;
};

// At most this many videos are taken from one playlist.
inline constexpr qsizetype PlaylistEntryLimit = 5000;

// What youtube-dl is asked for the playlist's videos: their list alone, as
// one JSON document, with the browser's cookies when one is named.
QStringList PlaylistArguments(const QString &link, const QString &cookiesBrowser = {});

// Reads youtube-dl's answer; empty on success, otherwise why it is no
// playlist. Entries that are no video of the service (a channel, another
// playlist, a video elsewhere) are left out, as are those past the limit.
Message ReadPlaylistDescription(const QByteArray &json, PlaylistDescription &playlist);
