#pragma once

#include "core/job/VideoPart.h"
#include "core/text/LanguagePack.h"
#include "core/youtubedl/VideoDescription.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Translator;

// A chosen subtitle track that the saved file goes without, and why.
// The largest subtitle file taken, and how long fetching one may take.
inline constexpr qint64 SubtitleSizeLimit = 4 * 1024 * 1024;
int &SubtitleTimeLimitMs();

struct MissingSubtitle {
    QString language;
    Message why;
};

// Writes a fetched track to path, of a part only the cues it overlaps;
// empty when done, else why the file goes without it.
Message KeepSubtitleTrack(const QByteArray &body, const SubtitleTrack &track, const VideoPart &part,
                          const QString &path);

// The title the track is given in the file: a machine translation says so;
// empty for any other.
QString SubtitleTrackTitle(const SubtitleTrack &track, const Translator &translator);

// The one sentence told when the file is saved: the languages it goes
// without, each with why; empty when none.
QString MissingSubtitlesText(const QList<MissingSubtitle> &missing, const Translator &translator);
