/*
 * Helpers that take apart text from outside and format sizes for display. None of them reports an
 * error: input that does not fit gives zero or an empty text. The pattern functions share one
 * search, which first rewrites "\s" to a fixed set of characters.
 */
#include "core/base/Text.h"

#include <QRegularExpression>

namespace {

// "\s" stands for exactly blank, tab, line feed, carriage return and form
// feed (PCRE would also take the vertical tab).
QString WithPlainWhiteSpace(const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // An escape is copied as a pair, so in "\\s" the second backslash is not taken for the
        // start of "\s". A single backslash at the end of the pattern is copied as it is.
        if (pattern[i] == QLatin1Char('\\') && i + 1 < pattern.size()) {
            if (pattern[i + 1] == QLatin1Char('s')) {
                out += QStringLiteral("[ \\t\\n\\r\\f]");
            } else {
                out += pattern[i];
                out += pattern[i + 1];
            }
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

QRegularExpressionMatch FirstMatch(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(WithPlainWhiteSpace(pattern),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
    // A default match has no match in it, so a bad pattern looks to callers like text that was not
    // found.
    if (!expression.isValid())
        return {};
    return expression.match(text);
}

} // namespace

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

// Fields are read from the left as hours, minutes and seconds, and missing or unreadable ones
// count as 0. "01:02:03.9" gives 3723, as fractions are cut off, and "1:30" gives 5400: one hour
// and thirty minutes.
int TimeToSeconds(const QString &time)
{
    if (time.isEmpty())
        return 0;
    const QStringList fields = time.split(QLatin1Char(':'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields[i].trimmed() : QString(); };
    // In 64 bits and saturated: a stream's own text can hold any number.
    constexpr qint64 Most = std::numeric_limits<int>::max();
    // Clamped while still a double, because converting a double outside the integer's range is
    // undefined. NaN would pass through the clamp, so it is caught first.
    const auto bounded = [](double value) -> qint64 {
        if (std::isnan(value))
            return 0;
        return static_cast<qint64>(std::clamp(std::trunc(value), -double(Most), double(Most)));
    };
    const qint64 hours = std::clamp(field(0).toLongLong(), -Most, Most);
    const qint64 minutes = std::clamp(field(1).toLongLong(), -Most, Most);
    const qint64 seconds = bounded(field(2).toDouble());
    // Cannot overflow: each field is within the int range, and 3600 times that fits easily in 64
    // bits.
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    return static_cast<int>(std::clamp(total, -Most, Most));
}

QString ExtractBetween(const QString &text, const QString &startMarker, const QString &endMarker)
{
    const qsizetype start = text.indexOf(startMarker, 0, Qt::CaseSensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + startMarker.size();
    // Searched from behind the start marker, so the same text can serve as both markers.
    const qsizetype end = text.indexOf(endMarker, from, Qt::CaseSensitive);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

// Takes CR LF, CR and LF each as one line break and stops at a null character. A last line without
// a break still counts, but a break at the very end adds no empty line: "a\r\nb" and "a\r\nb\n"
// both give two lines.
static QStringList SplitLines(const QString &text)
{
    QStringList lines;
    QString current;
    bool pendingLine = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::Null)
            break;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            lines << current;
            current.clear();
            pendingLine = false;
        } else {
            current += c;
            pendingLine = true;
        }
    }
    if (pendingLine)
        lines << current;
    return lines;
}

// The last line comes first: "a\nb\nc" with count 2 gives "c\r\nb\r\n". A count of 0 or less gives
// an empty text.
QString LastLines(const QString &text, int count)
{
    const QStringList lines = SplitLines(text);
    QString result;
    for (qsizetype i = lines.size() - 1, taken = 0; i >= 0 && taken < count; --i, ++taken)
        result += lines[i] + QStringLiteral("\r\n");
    return result;
}

// "#.##": at most two decimals, no trailing zeros, no bare decimal mark, no grouping.
static QString FormatTwoDecimals(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(std::round(value * 100.0) / 100.0, 'f', 2);
    const QString decimal = locale.decimalPoint();
    if (text.contains(decimal)) {
        // Stops at the decimal mark at the latest, so the zeros of a whole number stay: "100.00"
        // ends as "100" and "1.50" as "1.5". Mark and zero are the locale's own.
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(decimal))
            text.chop(decimal.size());
    }
    return text;
}

// A unit is used only above its size, not at it: 1024 gives "1024 bytes" and 1536 gives "1.5 KB".
QString FormatByteSize(qint64 bytes, const SizeUnits &units)
{
    constexpr double KB = 1024.0, MB = 1048576.0, GB = 1073741824.0;
    const double n = bytes;
    if (n > GB)
        return FormatTwoDecimals(n / GB) + u' ' + units.gigabytes;
    if (n > MB)
        return FormatTwoDecimals(n / MB) + u' ' + units.megabytes;
    if (n > KB)
        return FormatTwoDecimals(n / KB) + u' ' + units.kilobytes;
    return FormatTwoDecimals(n) + u' ' + units.bytes;
}

bool RegexTest(const QString &text, const QString &pattern)
{
    return FirstMatch(text, pattern).hasMatch();
}

// Group 0 is the whole match. A group that took no part in the match gives an empty text, just as
// no match does.
QString RegexGroup(const QString &text, const QString &pattern, int group)
{
    const QRegularExpressionMatch match = FirstMatch(text, pattern);
    return match.hasMatch() ? match.captured(group) : QString();
}
