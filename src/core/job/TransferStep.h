#pragma once

#include "core/job/VideoStep.h"

#include <memory>

class JobChoices;
class ProgressSink;
class RetryPolicy;
class StreamProbes;
class Translator;

// The streams that are files fetched one after the other into the job's
// folder, with one bar over them all (or a half each, when their sizes are
// unknown); a playlist, and a short part FFmpeg reads itself, are left to
// FFmpeg. Each fetched file is probed beside the next transfer when the
// profile chosen now could copy it. An address that expires mid-way is
// asked of youtube-dl once more; a refusal (403) is told as an address made
// by an old youtube-dl, the service's limit (429) with what it asked for.
// The transfer's own pauses for the service count in the video's waits.
std::unique_ptr<VideoStep> MakeTransferStep(ProgressSink &progress, const Translator &translator,
                                            const JobChoices &choices, StreamProbes &probes, RetryPolicy &retries);
