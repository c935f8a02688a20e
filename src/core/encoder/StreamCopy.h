#pragma once

#include "core/encoder/OutputProfiles.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// What one fetched stream is, as FFmpeg's probe tells it.
struct StreamFacts {
    QString codec;   // FFmpeg's name: "h264", "aac", "vp9" ...
    QString profile; // "High", "Constrained Baseline" ...
    int level = 0;   // H.264's level times ten; 0 when not told
    int width = 0;
    int height = 0;
    QString pixelFormat;
    double frameRate = 0;
    int channels = 0;
};

// The picture and the sound a conversion would take: the picture of its
// first input, the sound of its last.
struct MediaFacts {
    std::optional<StreamFacts> picture;
    std::optional<StreamFacts> sound;
};
Q_DECLARE_METATYPE(MediaFacts)

// The probe beside our FFmpeg.
QString GetProbeProgram();

// What the probe is asked of one downloaded file: its streams as JSON, the
// file read only as a media container.
QStringList ProbeArguments(const QString &file);

// The first picture (never an attached cover) or sound stream in the probe's
// JSON; none when it names none or cannot be read.
std::optional<StreamFacts> FirstStreamOf(const QByteArray &probeJson, MediaKind kind);

// Which streams already are what the profile makes, so that FFmpeg copies
// them: the picture's codec, size, pixel format and a device's limits, the
// sound's codec and channels. Sound that a volume boost or loudness
// normalisation changes is always encoded.
CopyChoice ChooseCopies(const OutputProfile &profile, const MediaFacts &facts, bool soundChanged);
