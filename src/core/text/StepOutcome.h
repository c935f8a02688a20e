#pragma once

#include "core/text/LanguagePack.h"

#include <QMetaType>

// How a failure is shown: a warning, an error of the system (a file that
// cannot be written), or a warning that a newer youtube-dl (OutdatedYoutubeDl)
// or a JavaScript runtime (MissingJsRuntime) most often mends, shown with the
// offer to update youtube-dl, which also fetches the runtime; or a warning
// that the service refuses more requests for a while (RateLimited), or
// limits the whole session for up to an hour (SessionLimited).
enum class JobMessageKind { Warning, Error, OutdatedYoutubeDl, MissingJsRuntime, RateLimited, SessionLimited };

enum class StepStatus { Succeeded, Stopped, Failed };

// How one step of a job ended, and on failure why, in words still to be
// translated: the reason, led by "Error:" unless it is a whole sentence of
// ours, and what may mend it, shown after it.
struct StepOutcome {
    StepStatus status = StepStatus::Succeeded;
    Message reason;
    Message advice;
    JobMessageKind kind = JobMessageKind::Warning;
    bool sentence = false;
    // youtube-dl was updated for this failure and the video tried once more.
    bool newestTried = false;

    static StepOutcome Success() { return {}; }
    static StepOutcome Stop() { return {StepStatus::Stopped, {}, {}, JobMessageKind::Warning, false, false}; }
    static StepOutcome Failure(const Message &reason, JobMessageKind kind = JobMessageKind::Warning)
    {
        return {StepStatus::Failed, reason, {}, kind, false, false};
    }
    // One of our own sentences that says all ("Cannot download this video").
    static StepOutcome Sentence(const Message &reason, JobMessageKind kind = JobMessageKind::Warning)
    {
        return {StepStatus::Failed, reason, {}, kind, true, false};
    }

    bool Succeeded() const { return status == StepStatus::Succeeded; }
    bool Failed() const { return status == StepStatus::Failed; }
};
Q_DECLARE_METATYPE(StepOutcome)
