#include "core/job/StepRunners.h"

#include "core/base/ConsoleRun.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/MediaProbe.h"
#include "core/job/CoverFetch.h"
#include "core/job/FinishingStep.h"
#include "core/net/PageFetch.h"
#include "core/net/PlaylistHostCheck.h"
#include "core/net/SmallFetch.h"
#include "core/net/StreamTransfer.h"

StepRunners::StepRunners() = default;
StepRunners::~StepRunners() = default;
