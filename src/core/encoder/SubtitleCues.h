#pragma once

#include <QByteArray>

#include <utility>

// Whether a fetched subtitle file is what its kind says: WebVTT starts with
// its signature, SubRip holds at least one timed cue. Anything else (a web
// page, an empty answer) FFmpeg cannot read as subtitles.
bool ReadableSubtitles(const QByteArray &text, bool webVtt);

// A subtitle file (WebVTT or SubRip) cut to a part of the video, the seconds
// it starts and ends at (negative: open): the cues that overlap the part,
// clipped to it and counted from its start; headers, notes, cue settings
// and texts as they were. FFmpeg's own cut (-ss after the input) drops a cue
// that is already on screen when the part starts.
QByteArray SubtitlesOfPart(const QByteArray &text, bool webVtt, std::pair<double, double> part);
