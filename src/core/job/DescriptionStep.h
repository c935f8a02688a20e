#pragma once

#include "core/job/VideoStep.h"

#include <memory>

class JobChoices;

// A part shorter than this share of the video is read by FFmpeg from the
// service itself, instead of fetching the whole stream.
inline constexpr double ShortPartShare = 0.25;

// youtube-dl asked for the streams of the profile chosen now (with the
// JavaScript runtime its version takes): the record gets the description,
// what youtube-dl was asked, whether FFmpeg reads a short part itself, and
// youtube-dl's title for the files. Its refusals are read into the kind of
// failure they are.
std::unique_ptr<VideoStep> MakeDescriptionStep(const JobChoices &choices);
