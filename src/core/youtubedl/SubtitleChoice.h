#pragma once

#include "core/youtubedl/VideoDescription.h"

#include <QList>
#include <QStringList>

// Which subtitles a saved video takes; stored as its number.
enum class SubtitleKind { None = 0, Own = 1, OwnElseAutomatic = 2 };

// The tracks to take, in the order of the languages, one per language: the
// video's own, else (when allowed) the automatic one made in the video's
// language. A language takes its regional forms too ("en" takes "en-GB"
// when there is no "en"). A machine translation is taken only when no
// language has anything better, and then only the first language's.
QList<SubtitleTrack> ChooseSubtitles(const QList<SubtitleTrack> &offered, SubtitleKind kind,
                                     const QStringList &languages);
