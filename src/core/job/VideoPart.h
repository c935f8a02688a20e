#pragma once

#include "core/encoder/FileTags.h"
#include "core/text/StepOutcome.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The part of a video to save, in seconds; a side left open is the video's
// start or end.
struct VideoPart {
    std::optional<double> from;
    std::optional<double> to;

    bool Whole() const { return !from && !to; }
    // Its start and end as FFmpeg's arguments take them: negative when open.
    std::pair<double, double> Bounds() const { return {from.value_or(-1), to.value_or(-1)}; }
    // How long the part is in a video of that length; 0 when it cannot be told.
    double Length(double duration) const;
};

// A time of the video: "h:mm:ss", "m:ss" or seconds, each with an optional
// fraction ("1:02.5"); nullopt for anything else.
std::optional<double> ParseVideoTime(const QString &text);

// The part that the two texts name (empty: open); a refusal when a text is
// no time or the start does not come before the end.
StepOutcome ReadVideoPart(const QString &from, const QString &to, VideoPart &part);

// The chapters that fall into the part, cut to it and counted from its
// start, as the saved part's timeline has them.
QList<VideoChapter> ChaptersOfPart(const QList<VideoChapter> &chapters, const VideoPart &part);

// A refusal when the part goes beyond a video of that length (0: unknown,
// never refused).
StepOutcome CheckVideoPart(const VideoPart &part, double duration);
