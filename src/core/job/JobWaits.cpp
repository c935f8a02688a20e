/*
 * Works out how long a job waits and words it for people; the current time comes in as an
 * argument, so the calculations never read the shared clock themselves.
 */
#include "core/job/JobWaits.h"

#include <algorithm>

int &SessionLimitSeconds()
{
    static int seconds = 3600;
    return seconds;
}

std::function<QDateTime()> &WaitClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

int SecondsUntilServed(const QList<StreamFormat> &streams, const QDateTime &now)
{
    qint64 latest = 0;
    for (const StreamFormat &stream : streams)
        latest = std::max(latest, stream.availableAt);
    // Clamped in 64 bits before narrowing: 20 seconds ahead gives 20, 300 gives 60, a past time or
    // no streams 0.
    return static_cast<int>(std::clamp<qint64>(latest - now.toSecsSinceEpoch(), 0, LongestServingWait));
}

StepOutcome WithTimeToTryAgain(const StepOutcome &outcome, const QDateTime &now)
{
    if (!outcome.Failed() || outcome.kind != JobMessageKind::SessionLimited)
        return outcome;
    StepOutcome told = outcome;
    told.advice = {Texts::SessionLimited, {now.addSecs(SessionLimitSeconds()).toString(QStringLiteral("HH:mm"))}};
    return told;
}

QString MinutesAndSeconds(int seconds)
{
    seconds = std::max(seconds, 0);
    // Minutes never roll over into hours: 3605 gives "60:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
