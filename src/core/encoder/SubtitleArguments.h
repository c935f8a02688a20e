#pragma once

#include "core/encoder/OutputProfiles.h"

#include <QString>
#include <QStringList>

// A fetched subtitle file (WebVTT or SubRip), its language as the service
// names it ("de", "en-GB"), and the title its track is given in the file
// (empty: none).
struct SubtitleFile {
    QString path;
    QString language;
    QString title;
};

// How the profile's files carry subtitles: the codec FFmpeg writes them
// with inside the file (MP4: mov_text, Matroska: SubRip, WebM: WebVTT);
// empty when they are saved beside it as SubRip files.
QString EmbeddedSubtitleCodec(const OutputProfile &profile);

// The language's three-letter code, as the container wants it (ISO 639-2/T
// in MP4, 639-2/B in Matroska and WebM); "und" when unknown.
QString SubtitleLanguageCode(const QString &language, const OutputProfile &profile);

// FFmpeg's arguments that copy the media file's streams, chapters and tags
// into the destination with the subtitles added as text tracks, each with
// its language and title.
QStringList SubtitleEmbeddingArguments(const OutputProfile &profile, const QString &media,
                                       const QList<SubtitleFile> &subtitles, const QString &destination);

// FFmpeg's arguments that turn one subtitle file into a SubRip file (of a
// part of the video, the file is cut first: SubtitlesOfPart).
QStringList SubRipArguments(const QString &subtitle, const QString &destination);

// The SubRip file saved beside a result: "<name>.<language>.srt".
QString SubRipPathBeside(const QString &result, const QString &language);
