#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The daily checks' time stamp, "dd/mm/yyyy hh:nn:ss" in local time whatever
// the regional settings. Parsing gives an invalid QDateTime for anything else.
QString FormatCheckStamp(const QDateTime &time);
QDateTime ParseCheckStamp(const QString &text);

// Whether two times lie more than one day apart, in either direction.
bool MoreThanADayApart(const QDateTime &earlier, const QDateTime &later);

// The clock of the daily checks; tests set it.
std::function<QDateTime()> &CheckClock();
