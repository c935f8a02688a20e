/*
 * Writes and reads the fixed-form stamp of the daily checks, measures the distance between two
 * times, and holds a replaceable clock.
 */
#include "core/base/CheckStamp.h"

#include <QRegularExpression>

namespace {
constexpr qint64 SecondsPerDay = 24 * 60 * 60;
} // namespace

QString FormatCheckStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDateTime ParseCheckStamp(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}) +(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern checks only the digits' form: "31/02/2000 10:00:00" matches it but is no date.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool MoreThanADayApart(const QDateTime &earlier, const QDateTime &later)
{
    // Exactly 86400 seconds is not more than a day; 86401 is.
    return qAbs(earlier.secsTo(later)) > SecondsPerDay;
}

std::function<QDateTime()> &CheckClock()
{
    // Returned by reference, so assigning to the result changes the clock for later callers.
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}
