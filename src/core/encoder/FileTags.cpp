/*
 * Builds the metadata texts and argument lists that carry tags, chapters and a cover into FFmpeg,
 * and reads a picture's kind and size from its leading bytes without decoding it. PictureSize
 * takes the kind from PictureExtensionFor and leaves JPEGs to JpegSize. Both metadata files escape
 * their values through MetadataFileValue, and chapter titles pass CleanTagValue first. The
 * functions share no state, so they may be called in any order.
 */
#include "core/encoder/FileTags.h"

#include <QTextBoundaryFinder>

#include <climits>

namespace {

void AppendBigEndian(QByteArray &bytes, quint32 value)
{
    // Highest byte first: 24 becomes 00 00 00 18 in hexadecimal.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A value in FFmpeg's metadata file: its special characters escaped.
QByteArray MetadataFileValue(const QByteArray &value)
{
    QByteArray escaped;
    for (char c : value) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QString CleanTagValue(const QString &value)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        // Tested before the category, because these three are control characters too and would
        // otherwise vanish and join the words around them. A "\r\n" becomes two blanks.
        if (c == u'\n' || c == u'\r' || c == u'\t')
            clean += u' ';
        else if (c.category() != QChar::Other_Control)
            clean += c;
    }
    clean = clean.trimmed();
    if (clean.size() <= TagLengthLimit)
        return clean;
    // The limit counts UTF-16 units, so a cut there could split a surrogate pair or part a letter
    // from its accent. A two-unit emoji starting at 999 is dropped whole, leaving 999 units.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, clean);
    boundaries.setPosition(TagLengthLimit);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    return clean.left(boundaries.position());
}

std::pair<int, int> JpegSize(const QByteArray &jpeg)
{
    // char may be signed, and 0xFF would then compare as -1.
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(jpeg.at(at)); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return {0, 0};
    qsizetype at = 2;
    // The highest byte read in a pass is at + 8, so this bound keeps every access inside the data.
    while (at + 9 < jpeg.size()) {
        if (byte(at) != 0xFF)
            return {0, 0};
        const unsigned char marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The length follows the two marker bytes. In a frame header one byte of sample precision
        // comes next, then the height at + 5 and the width at + 7, hence the swapped order in the
        // result.
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        // The start-of-frame markers (not DHT, JPG or DAC) hold the size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {(byte(at + 7) << 8) | byte(at + 8), (byte(at + 5) << 8) | byte(at + 6)};
        // The length counts its own two bytes, so a smaller one is damage.
        if (length < 2)
            return {0, 0};
        // The marker's two bytes are not in the length: a segment at 2 with length 16 puts the
        // next at 20.
        at += 2 + length;
    }
    return {0, 0};
}

std::pair<int, int> PictureSize(const QByteArray &picture)
{
    // Bytes past the end read as 0, so a PNG cut off before its size gives a zero side, which fit
    // turns into {0, 0}.
    const auto byte = [&](qsizetype at) -> int {
        return at < picture.size() ? static_cast<unsigned char>(picture.at(at)) : 0;
    };
    // The top byte is widened before the shift, so a side of 2^31 or more stays positive and fit
    // can refuse it.
    const auto bigEndian32 = [&](qsizetype at) {
        return static_cast<qint64>(byte(at)) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    const auto fit = [](qint64 width, qint64 height) {
        return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX
            ? std::pair<int, int>{static_cast<int>(width), static_cast<int>(height)}
            : std::pair<int, int>{0, 0};
    };
    const QString kind = PictureExtensionFor(picture);
    if (kind == QLatin1String("jpg"))
        return JpegSize(picture);
    if (kind == QLatin1String("png"))
        return picture.mid(12, 4) == "IHDR" ? fit(bigEndian32(16), bigEndian32(20)) : std::pair<int, int>{0, 0};
    // The WebP branches read up to offset 29, hence 30 bytes.
    if (kind != QLatin1String("webp") || picture.size() < 30)
        return {0, 0};
    // The first chunk: lossy (its key frame's size), lossless (14-bit sizes
    // less one) or extended (the canvas, 24-bit sizes less one).
    const QByteArray chunk = picture.mid(12, 4);
    // The upper two bits of each 16-bit field hold a scaling hint, not size, so the mask drops
    // them.
    if (chunk == "VP8 ")
        return fit((byte(26) | byte(27) << 8) & 0x3FFF, (byte(28) | byte(29) << 8) & 0x3FFF);
    if (chunk == "VP8L") {
        // Width fills the lowest 14 bits and height the next 14; a width of 720 is stored as 719.
        const quint32 bits = byte(21) | byte(22) << 8 | byte(23) << 16 | static_cast<quint32>(byte(24)) << 24;
        return fit((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X")
        return fit((byte(24) | byte(25) << 8 | byte(26) << 16) + 1, (byte(27) | byte(28) << 8 | byte(29) << 16) + 1);
    return {0, 0};
}

QString PictureExtensionFor(const QByteArray &picture)
{
    if (picture.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (picture.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are skipped.
    if (picture.startsWith("RIFF") && picture.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

QStringList PictureInputArguments(const QString &path)
{
    // FFmpeg applies options to the input that follows them, so all of these must stand before -i.
    return {QStringLiteral("-max_pixels"),
            QString::number(CoverPixelLimit),
            QStringLiteral("-f"),
            QStringLiteral("image2"),
            QStringLiteral("-pattern_type"),
            QStringLiteral("none"),
            QStringLiteral("-i"),
            path};
}

QStringList CoverPreparationArguments(const QString &source, const QString &destination, bool square)
{
    // The inner quotes keep the commas of min() from ending the filter. Nothing is enlarged:
    // 1920×1080 becomes 1080×1080 and then 720×720 as a square, otherwise 1280×720.
    const QString fit = square
        ? QStringLiteral("crop='min(iw,ih)':'min(iw,ih)',scale='min(720,iw)':'min(720,ih)'")
        : QStringLiteral("scale='min(1280,iw)':'min(720,ih)':force_original_aspect_ratio=decrease");
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-y")}
    + PictureInputArguments(source)
        + QStringList{QStringLiteral("-vf"),
                      fit + QStringLiteral(",format=yuvj420p"),
                      QStringLiteral("-frames:v"),
                      QStringLiteral("1"),
                      QStringLiteral("-c:v"),
                      QStringLiteral("mjpeg"),
                      QStringLiteral("-q:v"),
                      QStringLiteral("3"),
                      QStringLiteral("-f"),
                      QStringLiteral("image2"),
                      QStringLiteral("-update"),
                      QStringLiteral("1"),
                      destination};
}

QByteArray VorbisCoverMetadata(const QByteArray &jpeg, int width, int height)
{
    const QByteArray mime = "image/jpeg";
    // The field order is fixed by the FLAC picture block, and each variable part follows its own
    // byte count. Width and height are written as given, not checked against the JPEG.
    QByteArray block;
    AppendBigEndian(block, 3); // the front cover
    AppendBigEndian(block, static_cast<quint32>(mime.size()));
    block += mime;
    AppendBigEndian(block, 0); // no description
    AppendBigEndian(block, static_cast<quint32>(width));
    AppendBigEndian(block, static_cast<quint32>(height));
    AppendBigEndian(block, 24); // bits per pixel
    AppendBigEndian(block, 0);  // not indexed
    AppendBigEndian(block, static_cast<quint32>(jpeg.size()));
    block += jpeg;
    // Base64 makes the binary block fit a text value; its "=" padding is what needs the escaping
    // here.
    return ";FFMETADATA1\nMETADATA_BLOCK_PICTURE=" + MetadataFileValue(block.toBase64()) + '\n';
}

QByteArray ChaptersMetadata(const QList<VideoChapter> &chapters)
{
    QByteArray text = ";FFMETADATA1\n";
    for (const VideoChapter &chapter : chapters) {
        // The time base makes both times whole milliseconds: 12.3456 seconds is written as 12346.
        text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + QByteArray::number(qRound64(chapter.start * 1000))
            + "\nEND=" + QByteArray::number(qRound64(chapter.end * 1000))
            + "\ntitle=" + MetadataFileValue(CleanTagValue(chapter.title).toUtf8()) + '\n';
    }
    return text;
}

QStringList VorbisChapterArguments(const QList<VideoChapter> &chapters)
{
    QStringList arguments;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Numbers start at 001 and are padded to at least three digits, so the thousandth key is
        // CHAPTER1000.
        const QString key = QStringLiteral("CHAPTER%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        // Rounded once, before the split into fields, so that a carry reaches them all: 59.9996
        // seconds gives 00:01:00.000.
        const qint64 ms = qRound64(chapters[i].start * 1000);
        const QString start = QStringLiteral("%1:%2:%3.%4")
                                  .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
                                  .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(ms % 1000, 3, 10, QLatin1Char('0'));
        // Each pair is an argument of its own, not a line in a metadata file, so the title is
        // cleaned but not escaped.
        arguments << QStringLiteral("-metadata") << key + u'=' + start << QStringLiteral("-metadata")
                  << key + QStringLiteral("NAME=") + CleanTagValue(chapters[i].title);
    }
    return arguments;
}
