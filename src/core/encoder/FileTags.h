#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What the saved file says of itself, as its format's tags.
struct FileTags {
    QString title;
    QString artist;
    QString date;    // YYYY-MM-DD or the year
    QString comment; // the watch page's address
    // Of one chapter saved as a file of its own: the video's title, and
    // "N/total".
    QString album;
    QString track;
};

// Tag values come from the service: they keep no control characters (a line
// break or tab becomes a blank) and at most TagLengthLimit characters,
// never half of one.
inline constexpr qsizetype TagLengthLimit = 1000;
QString CleanTagValue(const QString &value);

// The cover made ready for the file: the JPEG, its size, and the metadata
// file that carries it as a Vorbis comment for Ogg.
struct CoverPicture {
    QString path;
    QString vorbisMetadataPath;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return path.isEmpty(); }
};

// A chapter of the video, in seconds from its start.
struct VideoChapter {
    double start = 0;
    double end = 0;
    QString title;
    bool operator==(const VideoChapter &) const = default;
};

// FFmpeg's metadata file that carries the chapters and their titles.
QByteArray ChaptersMetadata(const QList<VideoChapter> &chapters);

// What the conversion writes of the video into the file. Without tags the
// file carries none from the downloaded stream either.
struct FileTagging {
    bool write = false;
    FileTags tags;
    CoverPicture cover; // empty: none
    QList<VideoChapter> chapters;
    // The chapters as FFmpeg's metadata file, for the formats that take
    // them from one (all but Ogg, where they are Vorbis comments).
    QString chaptersPath;
};

// The Vorbis comments that carry the chapters in Ogg ("CHAPTER001" with its
// start, "CHAPTER001NAME" with its title), each as "-metadata key=value".
QStringList VorbisChapterArguments(const QList<VideoChapter> &chapters);

// The width and height of a JPEG's frame; {0, 0} when it is no JPEG.
std::pair<int, int> JpegSize(const QByteArray &jpeg);

// The width and height a JPEG, PNG or WebP picture declares in its header;
// {0, 0} when they cannot be read there.
std::pair<int, int> PictureSize(const QByteArray &picture);

// The most pixels a cover picture may have: a small file can declare a huge
// picture, which would take gigabytes to decode. Larger ones are refused
// from their header, and FFmpeg's decoder is held to it too.
inline constexpr qint64 CoverPixelLimit = 40'000'000;

// The file name extension of a picture's kind, "jpg", "png" or "webp", by
// the bytes it starts with; empty for anything else, which is never handed
// to FFmpeg.
QString PictureExtensionFor(const QByteArray &picture);

// FFmpeg's arguments for one picture file, read by its extension and never
// as a pattern of file names or by probing its content, and never decoded
// beyond CoverPixelLimit.
QStringList PictureInputArguments(const QString &path);

// FFmpeg's arguments that turn a fetched picture (named with its kind's
// extension) into the cover JPEG: the centre square, at most 720×720, for
// sound files; within 1280×720 otherwise.
QStringList CoverPreparationArguments(const QString &source, const QString &destination, bool square);

// FFmpeg's metadata file that carries the JPEG as a FLAC picture block in a
// METADATA_BLOCK_PICTURE comment, the form Ogg players read.
QByteArray VorbisCoverMetadata(const QByteArray &jpeg, int width, int height);
