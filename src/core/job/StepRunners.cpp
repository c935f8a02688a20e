#include "core/job/StepRunners.h"

#include "core/base/ConsoleRun.h"
#include "core/base/ProgressSink.h"
#include "core/job/StreamProbes.h"
#include "core/job/VideoStep.h"
#include "core/net/PageFetch.h"
#include "core/net/StreamTransfer.h"

StepRunners::StepRunners() : probes(std::make_unique<StreamProbes>())
{
}
StepRunners::~StepRunners() = default;
