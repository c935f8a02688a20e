/*
 * Sets the ended flag before Finished goes out, so a nested End stays silent.
 */
#include "core/job/VideoStep.h"

#include <utility>

void VideoStep::End(const StepOutcome &outcome)
{
    if (!std::exchange(ended_, true))
        emit Finished(outcome);
}
