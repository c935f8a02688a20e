#pragma once

#include "core/encoder/FileTags.h"
#include "core/text/LanguagePack.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One stream that youtube-dl chose for the job, as its JSON describes it.
struct StreamFormat {
    QString url;
    QString protocol;
    QString ext;
    // Headers the service expects with every request for the url.
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 chunkSize = 0; // the piece size for ranged requests; 0: none given
    qint64 size = -1;     // filesize, else filesize_approx; -1: unknown
    // When the service serves it (Unix time, after its advert); 0: at once.
    qint64 availableAt = 0;
    int height = 0;
    bool hasVideo = false;
    bool hasAudio = false;

    // A playlist or manifest that FFmpeg reads itself, not a file to fetch.
    bool IsPlaylist() const;
    // Its requests carry sign-in (cookies or authorisation).
    bool SignedIn() const;
};

// A subtitle track the service offers: its own, or made automatically.
struct SubtitleTrack {
    QString language; // as the service names it: "en", "de", "pt-BR" ...
    QString url;      // http or https
    QString ext;      // "vtt" or "srt"
    bool automatic = false;
    // An automatic track machine-translated from another language ("tlang=" in its address).
    bool translated = false;
};

// What youtube-dl says of the video: its title and length, and the one or
// two streams chosen by the format selector (picture first when two); what
// the saved file's tags say of it; its cover picture.
struct VideoDescription {
    QString title;
    double durationSeconds = 0;
    QList<StreamFormat> streams;
    QString artist;                 // the artist the service names, else the uploader or channel
    QString date;                   // the release or upload date as YYYY-MM-DD, or the year alone
    QString webAddress;             // the watch page
    QString coverUrl;               // http or https; empty when there is none
    QList<VideoChapter> chapters;   // in order, each within the video
    QList<SubtitleTrack> subtitles; // one per language and kind, WebVTT preferred; tags, whole files
    // Headers the service expects with every request (its subtitles' too).
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The most chapters and subtitle languages taken from a description.
inline constexpr qsizetype ChapterLimit = 500;
inline constexpr qsizetype SubtitleLanguageLimit = 500;

// Reads youtube-dl's JSON document; empty on success, otherwise why it is
// not a usable description. A stream whose url is not http or https, or
// that holds neither picture nor sound, is refused; headers that could
// break a request are left out.
Message ReadVideoDescription(const QByteArray &json, VideoDescription &description);
