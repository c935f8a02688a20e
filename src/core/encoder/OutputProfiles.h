#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <span>

// The fixed table of output profiles, in the order of the profile list.
struct OutputProfile {
    const char16_t *label;     // the list item, never translated
    const char16_t *extension; // without the dot
    char prefix;               // 'A' to 'G', see ProfilePrefix
    const char16_t *suffix;    // ends with the quoted %DEST% placeholder
};

inline constexpr int ProfileCount = 57;
inline constexpr int DefaultProfileIndex = 37;
inline constexpr int VolumeEntryCount = 21;
// The entry after "20 Decibels": the sound's loudness normalised (Loudness.h).
inline constexpr int NormaliseLoudnessIndex = VolumeEntryCount;

std::span<const OutputProfile> OutputProfiles();

// The argument text before the volume part; holds the quoted %SOURCE% placeholder.
QString ProfilePrefix(char prefix);

QStringList ProfileLabels();

// "Select decibels...", then "1 Decibels" up to "20 Decibels", then
// "Normalise loudness (EBU R128)".
QStringList VolumeLabels();

// The extension of the profile at this list index; empty outside the table.
QString OutputExtensionFor(int profileIndex);

// The demuxers FFmpeg may use to read a downloaded stream.
extern const QString DownloadedStreamFormats;

// One input of a conversion: a downloaded file, read only as a media
// container; or a playlist's address that FFmpeg fetches itself, with the
// headers the service expects.
struct EncoderInput {
    QString source;
    bool playlist = false;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The arguments that name the inputs; with two inputs and mapStreams, the
// picture is taken from the first and the sound from the second.
QStringList EncoderInputArguments(const QList<EncoderInput> &inputs, bool mapStreams);

// FFmpeg's arguments for the profile and volume boost (0 or -1: none) with
// the inputs and the destination filled in; with two inputs, the picture is
// taken from the first and the sound from the second. For loudness
// normalisation, the sound filter is the one given (none when it is empty).
// Empty when the profile index is outside the table.
QStringList EncoderArgumentsFor(int profileIndex, int volumeIndex, const QList<EncoderInput> &inputs,
                                const QString &destination, const QString &loudnessFilter = {});
// One downloaded file as the input.
QStringList EncoderArgumentsFor(int profileIndex, int volumeIndex, const QString &source, const QString &destination);

// The arguments with FFmpeg's own MPEG-4 encoder, tagged XVID, in place of
// libxvid: for an FFmpeg built without Xvid.
QStringList XvidStandIn(QStringList arguments);

// Replaces %SOURCE% and %DEST% (any letter case) in one pass.
QString FillPathPlaceholders(const QString &arguments, const QString &source, const QString &destination);
