#include "core/job/StepRunners.h"

#include "core/base/ConsoleRun.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/MediaProbe.h"
#include "core/job/VideoStep.h"
#include "core/net/PageFetch.h"
#include "core/net/StreamTransfer.h"

StepRunners::StepRunners() = default;
StepRunners::~StepRunners() = default;
