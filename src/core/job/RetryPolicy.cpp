#include "core/job/RetryPolicy.h"

#include "core/job/JobWaits.h"

#include <algorithm>

namespace {

// How long a job waits when the service refuses more requests and names no
// pause, and the longest pause it takes from the service, in seconds.
constexpr int DefaultRateLimitWait = 60;
constexpr int LongestRateLimitWait = 3600;

bool Mendable(const StepOutcome &outcome)
{
    return outcome.Failed()
        && (outcome.kind == JobMessageKind::OutdatedYoutubeDl || outcome.kind == JobMessageKind::MissingJsRuntime);
}

} // namespace

RetryPolicy::Action RetryPolicy::After(const StepOutcome &outcome, bool stopRequested) const
{
    if (stopRequested || !outcome.Failed())
        return Action::Tell;
    if (outcome.kind == JobMessageKind::RateLimited && !waited_ && WaitLeft() > 0)
        return Action::WaitAndTryAgain;
    if (Mendable(outcome) && !mended_)
        return Action::MendAndTryAgain;
    return Action::Tell;
}

int RetryPolicy::TakeWait(int retryAfter)
{
    waited_ = true;
    const int asked = retryAfter > 0 ? std::min(retryAfter, LongestRateLimitWait) : DefaultRateLimitWait;
    return std::min(asked, WaitLeft());
}

StepOutcome RetryPolicy::Told(const StepOutcome &outcome) const
{
    StepOutcome told = outcome;
    if (mended_ && Mendable(outcome)) {
        told.newestTried = true;
        told.kind = JobMessageKind::Warning;
    }
    return told;
}

int RetryPolicy::WaitLeft() const
{
    return std::max(VideoWaitBudget - secondsWaited_, 0);
}
