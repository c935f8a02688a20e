/*
 * Interprets the answer of an update check and the time stamps that space the checks. A result is
 * one string with several meanings: empty for nothing new, a version, or a failure marker.
 * AnnouncesNewVersion and IsUpdateFailure tell these apart by a dot or the word "error", so a
 * marker must not contain a dot.
 */
#include "core/UpdateCheck.h"

#include <QRegularExpression>

const QString UpdateRequestFailed = QStringLiteral("error1");
const QString UpdateStatusNot200 = QStringLiteral("error2");

namespace {
constexpr qsizetype VersionLength = 7;
constexpr qint64 SecondsPerDay = 24 * 60 * 60;
} // namespace

QString UpdateResultFromBody(const QByteArray &body, const QString &localVersion)
{
    const QString text = QString::fromLatin1(body);
    const QString marker = QStringLiteral("Version=");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    // The length is fixed: "Version=1.2.345 beta" gives "1.2.345". Any difference from the local
    // version counts, an older one too.
    const QString remote = text.mid(at + marker.size(), VersionLength);
    return remote == localVersion ? QString() : remote;
}

bool AnnouncesNewVersion(const QString &result)
{
    return result.contains(u'.');
}

bool IsUpdateFailure(const QString &result)
{
    return result.contains(QStringLiteral("error"));
}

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
    // The pattern checks only digit counts; a 31 February passes it and is rejected here.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool MoreThanADayApart(const QDateTime &earlier, const QDateTime &later)
{
    // The absolute value lets a stamp in the future count as well. Exactly 86400 seconds is not
    // yet more than a day.
    return qAbs(earlier.secsTo(later)) > SecondsPerDay;
}

UpdateCheckTiming &UpdateCheckTimings()
{
    static UpdateCheckTiming timing;
    return timing;
}
