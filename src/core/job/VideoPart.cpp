/*
 * Turns two typed times into a span of a video and fits other data to it. ReadVideoPart parses
 * each side through ParseVideoTime and checks their order without knowing the video;
 * CheckVideoPart holds the span against the video's length. An open start counts as 0; an open end
 * is the video's own for Length and no limit at all for ChaptersOfPart.
 */
#include "core/job/VideoPart.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

double VideoPart::Length(double duration) const
{
    // A given end needs no duration: 10 to 25 is 15 even when the duration is 0, while an open end
    // then gives 0.
    const double end = to ? *to : duration;
    const double start = from ? *from : 0;
    return end > start ? end - start : 0;
}

std::optional<double> ParseVideoTime(const QString &text)
{
    static const QRegularExpression time(
        QStringLiteral("^(?:(?:(\\d{1,3}):)?([0-5]?\\d):)?(\\d{1,6})(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch match = time.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool clock = match.capturedLength(2) > 0;
    const double seconds = match.captured(3).toDouble();
    // Seconds past a minute's count only stand alone.
    if (clock && seconds >= 60)
        return std::nullopt;
    const double fraction =
        match.capturedLength(4) > 0 ? match.captured(4).toDouble() / std::pow(10.0, match.capturedLength(4)) : 0;
    // Groups that did not match read as 0: "1:02.5" gives 0 + 60 + 2 + 0.5 = 62.5.
    return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + seconds + fraction;
}

StepOutcome ReadVideoPart(const QString &from, const QString &to, VideoPart &part)
{
    // A refusal can leave the part half filled (a good start beside an unreadable end), so callers
    // must look at the outcome first.
    part = VideoPart();
    for (const auto &[text, side] : {std::pair{&from, &part.from}, std::pair{&to, &part.to}}) {
        if (text->trimmed().isEmpty())
            continue;
        *side = ParseVideoTime(*text);
        if (!*side)
            return StepOutcome::Sentence({Texts::NoVideoTime, {text->trimmed()}});
    }
    // An open start is the video's own, so an end of 0 comes before it too.
    if (part.to && part.from.value_or(0) >= *part.to)
        return StepOutcome::Sentence({Texts::PartStartsAfterItsEnd});
    return StepOutcome::Success();
}

StepOutcome CheckVideoPart(const VideoPart &part, double duration)
{
    if (duration <= 0)
        return StepOutcome::Success();
    const double reaches = std::max(part.from.value_or(0), part.to.value_or(0));
    // youtube-dl rounds the length: a part may end half a second beyond it.
    if (reaches <= duration + 0.5 && part.from.value_or(0) < duration)
        return StepOutcome::Success();
    // 3725.4 seconds round to 3725, shown as 1:02:05.
    const int whole = static_cast<int>(std::lround(duration));
    const QString length = QStringLiteral("%1:%2:%3")
                               .arg(whole / 3600)
                               .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return StepOutcome::Sentence({Texts::PartBeyondTheVideo, {length}});
}

QList<VideoChapter> ChaptersOfPart(const QList<VideoChapter> &chapters, const VideoPart &part)
{
    if (part.Whole())
        return chapters;
    const double start = part.from.value_or(0);
    const double end = part.to.value_or(std::numeric_limits<double>::max());
    QList<VideoChapter> within;
    for (const VideoChapter &chapter : chapters) {
        const double from = std::max(chapter.start, start);
        const double to = std::min(chapter.end, end);
        // A chapter outside the part has a negative length here, and a sliver under a millisecond
        // is dropped with it. For a part from 30 to 40, a chapter from 10 to 35 becomes 0 to 5.
        if (to - from >= 0.001)
            within << VideoChapter{from - start, to - start, chapter.title};
    }
    return within;
}
