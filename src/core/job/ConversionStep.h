#pragma once

#include "core/job/VideoStep.h"

#include <memory>

class ProgressSink;

// FFmpeg's conversion of the fetched streams into the partial file, as the
// profile and volume of the record say: for loudness normalisation a first
// pass measures the sound in the bar's first half and the second converts
// in its second. A result too small to be a file is no result.
std::unique_ptr<VideoStep> MakeConversionStep(ProgressSink &progress);
