#pragma once

#include "core/text/StepOutcome.h"

// What a video's failure leads to, by its kind: the service's limit of
// requests is waited out and the video tried once more; a failure that a
// newer youtube-dl or the JavaScript runtime most often mends has them
// updated and the video tried once more; anything else is told. Each retry
// happens once per video, and all its waits keep within VideoWaitBudget.
class RetryPolicy {
public:
    enum class Action { Tell, WaitAndTryAgain, MendAndTryAgain };

    // A new video: nothing tried, waited or mended yet.
    void NewVideo() { *this = RetryPolicy(); }

    Action After(const StepOutcome &outcome, bool stopRequested) const;
    // The wait to take before the next try: what the service asked for (0
    // when it named nothing), within the longest pause we take and what is
    // left of the video's waits.
    int TakeWait(int retryAfter);
    void MendingBegun() { mended_ = true; }
    // The failure as it is told: after a mending, with no offer to update
    // again, since that was just done.
    StepOutcome Told(const StepOutcome &outcome) const;

    void Waited(int seconds) { secondsWaited_ += seconds; }
    int SecondsWaited() const { return secondsWaited_; }
    int WaitLeft() const;

private:
    bool waited_ = false;
    bool mended_ = false;
    int secondsWaited_ = 0; // for the service, all waits of the video together
};
