/*
 * Checks fetched subtitles and cuts them to a part of the video, working on the raw bytes so that
 * the texts pass through unchanged. Both jobs split the file into blocks at blank lines and look
 * for the line with an arrow in each. Cutting then rewrites that line alone, with times counted
 * from the part's start.
 */
#include "core/encoder/SubtitleCues.h"

#include <QByteArrayList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// A cue's timing line: its start, its end (in milliseconds) and what
// follows the end (WebVTT's cue settings, SubRip's box).
struct CueTiming {
    qint64 start = 0;
    qint64 end = 0;
    QByteArray rest;
};

// "hh:mm:ss.ttt", "mm:ss.ttt" (WebVTT) or "hh:mm:ss,ttt" (SubRip).
std::optional<qint64> CueTimeMs(const QByteArray &text)
{
    // The hours are optional, and either separator is accepted whichever format the file has.
    static const QRegularExpression time(QStringLiteral("^(?:(\\d{1,9}):)?(\\d{1,2}):(\\d{2})[.,](\\d{3})$"));
    const QRegularExpressionMatch match = time.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    // Missing hours count as 0: "01:02.500" is (0 * 60 + 1) * 60 + 2 = 62 seconds, so 62500 ms.
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60
            + match.captured(3).toLongLong())
        * 1000
        + match.captured(4).toLongLong();
}

std::optional<CueTiming> ReadCueTiming(const QByteArray &line)
{
    const qsizetype arrow = line.indexOf("-->");
    if (arrow < 0)
        return std::nullopt;
    const QByteArray after = line.mid(arrow + 3).trimmed();
    qsizetype endOfEnd = 0;
    // The end time stops at the first space or tab; WebVTT's settings may follow it on the same
    // line.
    while (endOfEnd < after.size() && after[endOfEnd] != ' ' && after[endOfEnd] != '\t')
        ++endOfEnd;
    const std::optional<qint64> start = CueTimeMs(line.left(arrow).trimmed());
    const std::optional<qint64> end = CueTimeMs(after.left(endOfEnd));
    if (!start || !end)
        return std::nullopt;
    // The rest keeps its leading space, so it can be put straight after a new end time.
    return CueTiming{*start, *end, after.mid(endOfEnd)};
}

QByteArray CueTimeText(qint64 ms, bool webVtt)
{
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(webVtt ? QStringLiteral(".") : QStringLiteral(","))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'))
        .toLatin1();
}

// The file's blocks, as blank lines part them, each a list of its lines.
QList<QByteArrayList> SubtitleBlocks(QByteArray text)
{
    // All line ends become \n first, so blank lines are found in files with \r\n or a lone \r as
    // well.
    text.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArrayList> blocks;
    QByteArrayList block;
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty()) {
            if (!block.isEmpty())
                blocks << std::exchange(block, {});
            continue;
        }
        block << line;
    }
    // A file need not end with a blank line, so the last block is added here.
    if (!block.isEmpty())
        blocks << block;
    return blocks;
}

// The index of the block's timing line; -1 when it is no cue.
qsizetype TimingLineOf(const QByteArrayList &block)
{
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (block[i].contains("-->"))
            return i;
    }
    return -1;
}

} // namespace

bool ReadableSubtitles(const QByteArray &text, bool webVtt)
{
    if (webVtt) {
        // A byte order mark may come first. Seven bytes are taken, the signature and the one after
        // it, so that "WEBVTTX" is refused while a bare "WEBVTT" passes.
        const QByteArray start = text.startsWith("\xEF\xBB\xBF") ? text.mid(3, 7) : text.left(7);
        return start.startsWith("WEBVTT") && (start.size() == 6 || QByteArray(" \t\r\n").contains(start[6]));
    }
    for (const QByteArrayList &block : SubtitleBlocks(text)) {
        const qsizetype timing = TimingLineOf(block);
        if (timing >= 0 && ReadCueTiming(block[timing]))
            return true;
    }
    return false;
}

QByteArray SubtitlesOfPart(const QByteArray &text, bool webVtt, std::pair<double, double> part)
{
    // An open start counts as 0 and an open end as the largest number, so the clipping below needs
    // no special cases.
    const qint64 from = part.first >= 0 ? std::llround(part.first * 1000) : 0;
    const qint64 to = part.second >= 0 ? std::llround(part.second * 1000) : std::numeric_limits<qint64>::max();
    QByteArrayList kept;
    for (QByteArrayList block : SubtitleBlocks(text)) {
        const qsizetype line = TimingLineOf(block);
        if (line < 0) {
            // The header, a note, a style: as they were.
            kept << block.join('\n');
            continue;
        }
        const std::optional<CueTiming> timing = ReadCueTiming(block[line]);
        // A block with an arrow but unreadable times is dropped, as it cannot be moved to the new
        // start.
        if (!timing)
            continue;
        const qint64 start = std::max(timing->start, from);
        const qint64 end = std::min(timing->end, to);
        // Cues outside the part end up with no length here, as do those that merely touch its
        // edge.
        if (end <= start)
            continue;
        // For the part from 10 to 20 seconds, a cue from 8 to 12 is clipped to 10 to 12 and
        // written as 0 to 2. Lines above the timing, such as SubRip's numbers, stay as they were,
        // so the numbers may not begin at 1.
        block[line] = CueTimeText(start - from, webVtt) + " --> " + CueTimeText(end - from, webVtt) + timing->rest;
        kept << block.join('\n');
    }
    return kept.join("\n\n") + '\n';
}
