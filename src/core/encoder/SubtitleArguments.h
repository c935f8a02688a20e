#pragma once

#include "core/encoder/OutputProfiles.h"

#include <QString>
#include <QStringList>

// A fetched subtitle file (WebVTT or SubRip) and its language as the
// service names it ("de", "en-GB").
struct SubtitleFile {
    QString path;
    QString language;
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
// its language.
QStringList SubtitleEmbeddingArguments(const OutputProfile &profile, const QString &media,
                                       const QList<SubtitleFile> &subtitles, const QString &destination);

// FFmpeg's arguments that turn one subtitle file into a SubRip file; for a
// part of the video (the seconds it starts and ends at; negative: open)
// the cues of that part, counted from its start.
QStringList SubRipArguments(const QString &subtitle, const QString &destination,
                            std::pair<double, double> part = {-1, -1});

// The SubRip file saved beside a result: "<name>.<language>.srt".
QString SubRipPathBeside(const QString &result, const QString &language);
