#pragma once

#include "core/text/StepOutcome.h"
#include "core/youtubedl/VideoDescription.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// All that one video waits for the service, together: the transfer's pauses
// for its refusals (429, Retry-After), the job's own wait before it tries
// once more, and the wait for streams not served yet; in seconds.
inline constexpr int VideoWaitBudget = 15 * 60;

// The longest a job waits for its streams to be served (after the advert
// the service plays first).
inline constexpr int LongestServingWait = 60;

// How long the service limits a session: up to an hour, so a queue pauses
// that long; tests shorten it.
int &SessionLimitSeconds();

// The clock these waits count from; tests set it.
std::function<QDateTime()> &WaitClock();

// How long until every stream is served: the latest of their available_at
// times, at most LongestServingWait; 0 when they are served now.
int SecondsUntilServed(const QList<StreamFormat> &streams, const QDateTime &now);

// A session limit, told with the time to try again (hh:mm, a session limit
// on from now); any other outcome as it is.
StepOutcome WithTimeToTryAgain(const StepOutcome &outcome, const QDateTime &now);

// A wait left as m:ss ("59:58").
QString MinutesAndSeconds(int seconds);
