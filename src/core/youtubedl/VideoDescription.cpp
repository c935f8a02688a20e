#include "core/youtubedl/VideoDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

bool IsTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// A header name of token characters, a value without line breaks or other
// control characters but the tab: nothing that could end the header early.
bool IsSafeHeader(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty() || name.size() > 256 || value.size() > 8192)
        return false;
    for (char c : name) {
        if (!IsTokenCharacter(c))
            return false;
    }
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

qint64 WholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > 9.0e15)
        return -1;
    return static_cast<qint64>(number);
}

bool HasCodec(const QJsonObject &format, const char *key)
{
    const QJsonValue codec = format.value(QLatin1String(key));
    return codec.isString() && !codec.toString().isEmpty() && codec.toString() != QLatin1String("none");
}

// One chosen format; empty on success, otherwise why it cannot be used.
Message ReadFormat(const QJsonObject &format, StreamFormat &stream)
{
    const QString url = format.value(QLatin1String("url")).toString();
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return {Texts::StreamWithoutWebAddress, {}};
    stream.url = url;
    stream.protocol = format.value(QLatin1String("protocol")).toString();
    stream.ext = format.value(QLatin1String("ext")).toString();
    const QJsonObject headers = format.value(QLatin1String("http_headers")).toObject();
    for (auto header = headers.begin(); header != headers.end(); ++header) {
        const QByteArray name = header.key().toLatin1();
        const QByteArray value = header.value().toString().toUtf8();
        if (header.value().isString() && IsSafeHeader(name, value))
            stream.headers.append({name, value});
    }
    stream.chunkSize = std::max<qint64>(
        WholeNumber(
            format.value(QLatin1String("downloader_options")).toObject().value(QLatin1String("http_chunk_size"))),
        0);
    stream.size = WholeNumber(format.value(QLatin1String("filesize")));
    if (stream.size < 0)
        stream.size = WholeNumber(format.value(QLatin1String("filesize_approx")));
    stream.height = static_cast<int>(std::min<qint64>(
        std::max<qint64>(WholeNumber(format.value(QLatin1String("height"))), 0), std::numeric_limits<int>::max()));
    stream.hasVideo = HasCodec(format, "vcodec");
    stream.hasAudio = HasCodec(format, "acodec");
    // A description that names no codecs is taken for a stream holding both.
    if (!format.contains(QLatin1String("vcodec")) && !format.contains(QLatin1String("acodec")))
        stream.hasVideo = stream.hasAudio = true;
    return {};
}

} // namespace

bool StreamFormat::IsPlaylist() const
{
    return protocol == QLatin1String("m3u8") || protocol == QLatin1String("m3u8_native")
        || protocol == QLatin1String("http_dash_segments") || protocol.startsWith(QLatin1String("dash"));
}

Message ReadVideoDescription(const QByteArray &json, VideoDescription &description)
{
    description = VideoDescription();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {Texts::NoDescription, {}};
    const QJsonObject video = document.object();
    description.title = video.value(QLatin1String("title")).toString();
    const double duration = video.value(QLatin1String("duration")).toDouble();
    description.durationSeconds = std::isfinite(duration) && duration > 0 && duration < 1.0e9 ? duration : 0;

    QList<QJsonObject> chosen;
    const QJsonArray requested = video.value(QLatin1String("requested_formats")).toArray();
    for (const QJsonValue &format : requested) {
        if (format.isObject())
            chosen << format.toObject();
    }
    if (chosen.isEmpty())
        chosen << video;
    if (chosen.size() > 2)
        return {Texts::TooManyStreams, {}};
    for (const QJsonObject &format : chosen) {
        StreamFormat stream;
        if (const Message refusal = ReadFormat(format, stream); !refusal.IsEmpty())
            return refusal;
        description.streams << stream;
    }
    // The picture first, as the conversion maps it.
    if (description.streams.size() == 2 && !description.streams[0].hasVideo && description.streams[1].hasVideo)
        std::swap(description.streams[0], description.streams[1]);
    return {};
}
