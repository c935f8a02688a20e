#pragma once

#include "core/encoder/FileTags.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

enum class MediaKind { Audio, Video };

// How the saved file carries the cover picture.
enum class CoverStyle {
    None,            // the format has no place for one, or the profile's options refuse it
    AttachedPicture, // a picture stream: ID3v2 APIC in MP3, covr in MP4
    Attachment,      // a Matroska attachment
    VorbisComment,   // METADATA_BLOCK_PICTURE in Ogg
};

// When a fetched stream already is what the profile would make of it, so
// that FFmpeg copies it instead of encoding it again (StreamCopy.h).
struct CopyRule {
    QString pictureCodec; // FFmpeg's name of the codec ("h264", "vp8"); empty: always encoded
    int boxWidth = 0;     // the largest picture the profile makes; 0: any size
    int boxHeight = 0;
    bool baselineOnly = false; // H.264's Baseline profile, a device's limit
    int maxLevel = 0;          // H.264's level times ten; 0: any
    int maxFrameRate = 0;      // 0: any
    QString soundCodec;        // "aac", "vorbis"; empty: always encoded
    int maxChannels = 0;       // 0: any
};

// One entry of the profile list: what the saved file is and how FFmpeg makes it.
struct OutputProfile {
    QString label;     // the list item and the profile's name; never translated
    QString extension; // without the dot
    MediaKind kind = MediaKind::Video;
    int pictureHeight = 0; // the tallest picture it keeps; 0: the source's
    QString codecs;        // FFmpeg's codec choice, before the volume part
    QString arguments;     // the rest, ending with the quoted %DEST% placeholder
    CoverStyle cover = CoverStyle::None;
    CopyRule copy;

    bool IsAudio() const { return kind == MediaKind::Audio; }
};

inline constexpr int ProfileCount = 57;
// Stored settings name a profile by its place in the list.
inline constexpr int DefaultProfileIndex = 37;
inline constexpr int VolumeEntryCount = 21;
// The entry after "20 Decibels": the sound's loudness normalised (Loudness.h).
inline constexpr int NormaliseLoudnessIndex = VolumeEntryCount;

// The profiles in the order of the profile list.
const std::vector<OutputProfile> &OutputProfiles();

// The profile at this place in the list; the default one outside it.
const OutputProfile &ProfileAt(int index);

// The profile of this label; null when no profile has it.
const OutputProfile *ProfileLabelled(QStringView label);

QStringList ProfileLabels();

// "Select decibels...", then "1 Decibels" up to "20 Decibels", then
// "Normalise loudness (EBU R128)".
QStringList VolumeLabels();

// The demuxers FFmpeg may use to read a downloaded stream.
extern const QString DownloadedStreamFormats;

// One input of a conversion: a downloaded file, read only as a media
// container; or a playlist's address that FFmpeg fetches itself, with the
// headers the service expects.
struct EncoderInput {
    QString source;
    bool playlist = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Only the part from, up to, these seconds (negative: the start, the end).
    double from = -1;
    double to = -1;
    // A media file that FFmpeg reads from the service itself, with the
    // headers: a short part of a long video, fetched no further than needed.
    bool web = false;
};

// The arguments that name the inputs; with two inputs and mapStreams, the
// picture is taken from the first and the sound from the second.
QStringList EncoderInputArguments(const QList<EncoderInput> &inputs, bool mapStreams);

// Which of the fetched streams FFmpeg copies as they are.
struct CopyChoice {
    bool picture = false;
    bool sound = false;
};

// FFmpeg's arguments for the profile and volume boost (0 or -1: none) with
// the inputs and the destination filled in; with two inputs, the picture is
// taken from the first and the sound from the second. For loudness
// normalisation, the sound filter is the one given (none when it is empty).
// With tagging, the tags and cover go in too. A stream that is copied loses
// the profile's options for its kind. Empty without inputs.
QStringList EncoderArgumentsFor(const OutputProfile &profile, int volumeIndex, const QList<EncoderInput> &inputs,
                                const QString &destination, const QString &loudnessFilter = {},
                                const FileTagging *tagging = nullptr, CopyChoice copies = {});
// One downloaded file as the input.
QStringList EncoderArgumentsFor(const OutputProfile &profile, int volumeIndex, const QString &source,
                                const QString &destination);

// Whether the profile's files keep chapters with their titles (MP4, Matroska,
// WebM, MP3 as ID3 chapters, Ogg).
bool TakesChapters(const OutputProfile &profile);

// The arguments with FFmpeg's own MPEG-4 encoder, tagged XVID, in place of
// libxvid: for an FFmpeg built without Xvid.
QStringList XvidStandIn(QStringList arguments);

// Replaces %SOURCE% and %DEST% (any letter case) in one pass.
QString FillPathPlaceholders(const QString &arguments, const QString &source, const QString &destination);
