#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct EncoderInput;

// Loudness normalisation to -16 LUFS integrated, -1.5 dBTP true peak, with
// FFmpeg's loudnorm filter in two passes: one that measures the sound, one
// that applies the measured values linearly.
struct LoudnessMeasurement {
    double integrated = 0; // LUFS
    double truePeak = 0;   // dBTP
    double range = 0;      // LU
    double threshold = 0;  // LUFS
    double offset = 0;     // LU
};

// The first pass: the sound of the inputs measured, nothing written.
QStringList LoudnessMeasureArguments(const QList<EncoderInput> &inputs);

// The measurement that the first pass printed at the end of its log; none
// when the log holds none, or holds values loudnorm cannot take back (the
// "-inf" of silence).
std::optional<LoudnessMeasurement> ReadLoudnessMeasurement(const QString &log);

// Whether the first pass failed only because the inputs hold no sound to
// measure (FFmpeg then has no stream to write).
bool FoundNoSoundToMeasure(const QString &log);

// The second pass's filter for the measured sound (resampled from
// loudnorm's 192 kHz to 48 kHz; a profile's own rate applies after it).
QString LoudnessFilter(const LoudnessMeasurement &measured);
