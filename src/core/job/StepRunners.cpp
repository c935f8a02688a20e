/*
 * Creates and destroys the runners here, where their forward-declared types are complete.
 */
#include "core/job/StepRunners.h"

#include "core/job/StreamProbes.h"
#include "core/job/VideoStep.h"
#include "core/net/PageFetch.h"

StepRunners::StepRunners() : probes(std::make_unique<StreamProbes>())
{
}
StepRunners::~StepRunners() = default;
