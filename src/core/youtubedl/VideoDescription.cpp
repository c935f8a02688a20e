/*
 * Turns the JSON that youtube-dl prints for a video into a VideoDescription. ReadVideoDescription
 * picks the one or two chosen formats, has ReadFormat check and fill a stream from each, and then
 * gathers the details around them: artist, date, cover, chapters and subtitles. A format that
 * cannot be used ends the reading with a message, while a bad detail is merely left out. Text from
 * the JSON that goes into requests or file names passes the small checks at the top and beside the
 * subtitle code first.
 */
#include "core/youtubedl/VideoDescription.h"

#include "core/net/HttpRequest.h"
#include "core/youtubedl/FormatCookies.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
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
    // An empty value is allowed, an empty name is not. The same size limit holds for a Cookie
    // header after AddCookies has joined more to it.
    if (name.isEmpty() || name.size() > 256 || value.size() > 8192)
        return false;
    for (char c : name) {
        if (!IsTokenCharacter(c))
            return false;
    }
    for (char c : value) {
        // Where char is signed, the bytes of UTF-8 text beyond ASCII would be negative and be
        // taken for control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

// Gives -1 for whatever is no usable number: missing, null, a string, negative or too large. A
// fraction is cut off, 12.7 to 12. The limit lies just below 2^53, up to which a double holds each
// whole number exactly.
qint64 WholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > 9.0e15)
        return -1;
    return static_cast<qint64>(number);
}

// youtube-dl writes "none" for a stream the format lacks; a null or missing codec counts as
// lacking here too.
bool HasCodec(const QJsonObject &format, const char *key)
{
    const QJsonValue codec = format.value(QLatin1String(key));
    return codec.isString() && !codec.toString().isEmpty() && codec.toString() != QLatin1String("none");
}

// The host is asked for apart from validity, since an address such as "http:/file" can parse
// without one.
bool IsWebAddress(const QString &address)
{
    const QUrl parsed(address, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty()
        && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"));
}

// The headers that cannot break a request.
QList<QPair<QByteArray, QByteArray>> HeadersOf(const QJsonObject &headers)
{
    QList<QPair<QByteArray, QByteArray>> taken;
    for (auto header = headers.begin(); header != headers.end(); ++header) {
        // A character outside Latin-1 becomes "?", which is no token character, so such a name is
        // refused rather than sent altered.
        const QByteArray name = header.key().toLatin1();
        const QByteArray value = header.value().toString().toUtf8();
        // A value that is no string would read as empty text and pass the check, hence the test of
        // its type.
        if (header.value().isString() && IsSafeHeader(name, value))
            taken.append({name, value});
    }
    return taken;
}

// The cookies youtube-dl gives a format apart from its headers (since
// yt-dlp 2023.07) join a Cookie header it may still give, for the format's
// address alone.
void AddCookies(const QString &cookies, const QUrl &address, QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QByteArray header = CookieHeaderFor(cookies, address, QDateTime::currentSecsSinceEpoch());
    if (header.isEmpty())
        return;
    // The cookies join the first Cookie header found, so that a request does not carry two. When
    // the joined value would fail the check, for instance by passing 8192 bytes, the header stays
    // as it was and the new cookies are dropped.
    for (auto &[name, value] : headers) {
        if (IsCookieHeader(name)) {
            if (IsSafeHeader(name, value + "; " + header))
                value += "; " + header;
            return;
        }
    }
    if (IsSafeHeader(CookieHeader, header))
        headers.append({CookieHeader, header});
}

// One chosen format; empty on success, otherwise why it cannot be used.
Message ReadFormat(const QJsonObject &format, StreamFormat &stream)
{
    const QString url = format.value(QLatin1String("url")).toString();
    if (!IsWebAddress(url))
        return {Texts::StreamWithoutWebAddress, {}};
    stream.url = url;
    stream.protocol = format.value(QLatin1String("protocol")).toString();
    stream.ext = format.value(QLatin1String("ext")).toString();
    // The headers must be read before the cookies are added, because AddCookies looks among them
    // for a Cookie header to extend.
    stream.headers = HeadersOf(format.value(QLatin1String("http_headers")).toObject());
    AddCookies(format.value(QLatin1String("cookies")).toString(), QUrl(url), stream.headers);
    // WholeNumber's -1 becomes 0 here, so 0 stands for no chunk size given; availableAt below
    // follows the same rule.
    stream.chunkSize = std::max<qint64>(
        WholeNumber(
            format.value(QLatin1String("downloader_options")).toObject().value(QLatin1String("http_chunk_size"))),
        0);
    stream.availableAt = std::max<qint64>(WholeNumber(format.value(QLatin1String("available_at"))), 0);
    // The exact size goes before the estimate. Unlike the fields above, the size keeps -1 when
    // neither is known, so that it differs from a size of 0.
    stream.size = WholeNumber(format.value(QLatin1String("filesize")));
    if (stream.size < 0)
        stream.size = WholeNumber(format.value(QLatin1String("filesize_approx")));
    // Held between 0 and the largest int before the cast, which could otherwise change the value;
    // an unknown height is 0.
    stream.height = static_cast<int>(std::min<qint64>(
        std::max<qint64>(WholeNumber(format.value(QLatin1String("height"))), 0), std::numeric_limits<int>::max()));
    stream.hasVideo = HasCodec(format, "vcodec");
    stream.hasAudio = HasCodec(format, "acodec");
    // A description that names no codecs is taken for a stream holding both.
    if (!format.contains(QLatin1String("vcodec")) && !format.contains(QLatin1String("acodec")))
        stream.hasVideo = stream.hasAudio = true;
    return {};
}

// The order of the keys is the order of preference. A text of blanks only, or a value that is no
// string, passes the turn to the next key.
QString FirstText(const QJsonObject &video, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = video.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// "20240506" as "2024-05-06"; a release year alone as the year.
QString DateOf(const QJsonObject &video)
{
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // The release date goes before the upload date; one that is not eight digits is passed over,
    // not repaired.
    for (const char *key : {"release_date", "upload_date"}) {
        const QRegularExpressionMatch match = compact.match(video.value(QLatin1String(key)).toString());
        if (match.hasMatch())
            return match.captured(1) + u'-' + match.captured(2) + u'-' + match.captured(3);
    }
    // A missing year reads as -1 and falls outside the range, which leaves the date empty.
    const qint64 year = WholeNumber(video.value(QLatin1String("release_year")));
    return year >= 1000 && year <= 9999 ? QString::number(year) : QString();
}

// The thumbnail youtube-dl names, else the largest (then the most
// preferred) of its list; only a web address.
QString CoverUrlOf(const QJsonObject &video)
{
    const QString named = video.value(QLatin1String("thumbnail")).toString();
    if (IsWebAddress(named))
        return named;
    // Starting below 0 lets a thumbnail without a size, whose area is 0, still be taken when
    // nothing larger is listed.
    QString best;
    qint64 bestArea = -1;
    double bestPreference = -std::numeric_limits<double>::infinity();
    for (const QJsonValue &value : video.value(QLatin1String("thumbnails")).toArray()) {
        const QJsonObject thumbnail = value.toObject();
        const QString url = thumbnail.value(QLatin1String("url")).toString();
        if (!IsWebAddress(url))
            continue;
        const qint64 area = std::max<qint64>(WholeNumber(thumbnail.value(QLatin1String("width"))), 0)
            * std::max<qint64>(WholeNumber(thumbnail.value(QLatin1String("height"))), 0);
        const double preference = thumbnail.value(QLatin1String("preference")).toDouble(0);
        // Preference counts only between equal areas: of two without sizes, preferences -5 and -1,
        // the second wins. On a full tie the earlier one stays.
        if (area > bestArea || (area == bestArea && preference > bestPreference)) {
            best = url;
            bestArea = area;
            bestPreference = preference;
        }
    }
    return best;
}

} // namespace

// Judged by the headers as they stand after ReadFormat, with the format's own cookies already
// among them.
bool StreamFormat::SignedIn() const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [](const auto &header) { return IsCredentialHeader(header.first); });
}

bool StreamFormat::IsPlaylist() const
{
    return protocol == QLatin1String("m3u8") || protocol == QLatin1String("m3u8_native")
        || protocol == QLatin1String("http_dash_segments") || protocol.startsWith(QLatin1String("dash"));
}

namespace {

// The chapters in order, each at least a millisecond long and within the
// video (when its length is known); titles cleaned of control characters.
QList<VideoChapter> ChaptersOf(const QJsonObject &video, double duration)
{
    QList<VideoChapter> chapters;
    for (const QJsonValue &value : video.value(QLatin1String("chapters")).toArray()) {
        const QJsonObject chapter = value.toObject();
        // A missing time becomes -1, which the test below refuses; a missing title only leaves the
        // title empty.
        VideoChapter read{chapter.value(QLatin1String("start_time")).toDouble(-1),
                          chapter.value(QLatin1String("end_time")).toDouble(-1),
                          chapter.value(QLatin1String("title")).toString().simplified()};
        // With a length of 100 seconds, a chapter from 90 to 120 ends at 100. One from 105 to 120
        // gets an end before its start and is dropped below.
        if (duration > 0)
            read.end = std::min(read.end, duration);
        // The end of the last chapter kept, not of the last one read, so a dropped chapter does
        // not push out those after it.
        const double after = chapters.isEmpty() ? 0 : chapters.last().end;
        // Gaps between chapters are allowed, overlaps are not, save for a millisecond of rounding:
        // after a chapter that ends at 60, a start of 59.9995 is taken and one of 59 is skipped.
        if (!std::isfinite(read.start) || !std::isfinite(read.end) || read.start < after - 0.001
            || read.end - read.start < 0.001 || chapters.size() >= ChapterLimit)
            continue;
        chapters << read;
    }
    return chapters;
}

// A language tag ("en", "pt-BR", "en-orig"): youtube-dl may take the key
// raw from a page, and it becomes part of the name of a file beside the result.
bool IsLanguageTag(const QString &key)
{
    // A dot or a slash does not match, so the key cannot lead the file's name into another folder.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]{0,34}$"));
    return tag.match(key).hasMatch();
}

// A file fetched whole: no protocol named, or plain http(s). A playlist of
// pieces (HLS timedtext, "m3u8_native") reads as an empty track.
bool IsWholeFile(const QJsonObject &format)
{
    const QString protocol = format.value(QLatin1String("protocol")).toString();
    return protocol.isEmpty() || protocol == QLatin1String("http") || protocol == QLatin1String("https");
}

// One track per language: WebVTT when offered, else SubRip.
QList<SubtitleTrack> SubtitlesOf(const QJsonObject &languages, bool automatic)
{
    QList<SubtitleTrack> tracks;
    // The limit counts the tracks kept, not the languages looked at. QJsonObject goes through its
    // keys in sorted order, so beyond the limit it is the later tags that are lost.
    for (auto it = languages.begin(); it != languages.end() && tracks.size() < SubtitleLanguageLimit; ++it) {
        if (!IsLanguageTag(it.key()))
            continue;
        SubtitleTrack best;
        for (const QJsonValue &value : it.value().toArray()) {
            const QJsonObject format = value.toObject();
            const QString ext = format.value(QLatin1String("ext")).toString();
            const QString url = format.value(QLatin1String("url")).toString();
            if ((ext != QLatin1String("vtt") && ext != QLatin1String("srt")) || !IsWebAddress(url)
                || !IsWholeFile(format))
                continue;
            // The first usable entry is taken, and only a WebVTT one replaces a SubRip one: from
            // srt, vtt, vtt the second stays. An automatic track whose address carries "tlang" is
            // marked as translated, which lets ChooseSubtitles keep it for last.
            if (best.url.isEmpty() || (ext == QLatin1String("vtt") && best.ext != QLatin1String("vtt")))
                best = {it.key(), url, ext, automatic,
                        automatic && QUrlQuery(QUrl(url)).hasQueryItem(QStringLiteral("tlang"))};
        }
        if (!best.url.isEmpty())
            tracks << best;
    }
    return tracks;
}

} // namespace

Message ReadVideoDescription(const QByteArray &json, VideoDescription &description)
{
    // Cleared first, so that a reused object holds nothing of an earlier video. After a refusal it
    // may be filled in part, so the returned message must be looked at before the description.
    description = VideoDescription();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {Texts::NoDescription, {}};
    const QJsonObject video = document.object();
    description.title = video.value(QLatin1String("title")).toString();
    const double duration = video.value(QLatin1String("duration")).toDouble();
    // 0 stands for an unknown length, and ChaptersOf then does not cut chapters to it.
    description.durationSeconds = std::isfinite(duration) && duration > 0 && duration < 1.0e9 ? duration : 0;

    QList<QJsonObject> chosen;
    const QJsonArray requested = video.value(QLatin1String("requested_formats")).toArray();
    for (const QJsonValue &format : requested) {
        if (format.isObject())
            chosen << format.toObject();
    }
    // Without a list of requested formats, the video's own object carries the fields of the single
    // chosen format.
    if (chosen.isEmpty())
        chosen << video;
    // Two streams are the most that can be used, one for the picture and one for the sound.
    if (chosen.size() > 2)
        return {Texts::TooManyStreams, {}};
    for (const QJsonObject &format : chosen) {
        // One unusable format refuses the whole video, since a picture without its sound would be
        // no full result. The test for pictures only needs "none" written for both codecs; a
        // format that names neither passes as holding both.
        StreamFormat stream;
        if (const Message refusal = ReadFormat(format, stream); !refusal.IsEmpty())
            return refusal;
        // The storyboard's still pictures, all a stale youtube-dl finds.
        if (format.value(QLatin1String("vcodec")).toString() == QLatin1String("none")
            && format.value(QLatin1String("acodec")).toString() == QLatin1String("none"))
            return {Texts::StreamOfPicturesOnly, {}};
        description.streams << stream;
    }
    // The picture first, as the conversion maps it.
    if (description.streams.size() == 2 && !description.streams[0].hasVideo && description.streams[1].hasVideo)
        std::swap(description.streams[0], description.streams[1]);
    description.artist = FirstText(video, {"artist", "uploader", "channel"});
    description.date = DateOf(video);
    if (const QString page = video.value(QLatin1String("webpage_url")).toString(); IsWebAddress(page))
        description.webAddress = page;
    description.coverUrl = CoverUrlOf(video);
    // Takes the checked length, not the raw one from the JSON.
    description.chapters = ChaptersOf(video, description.durationSeconds);
    // The limit holds for each of the two lists by itself, so many automatic tracks cannot crowd
    // out the video's own.
    description.subtitles = SubtitlesOf(video.value(QLatin1String("subtitles")).toObject(), false)
        + SubtitlesOf(video.value(QLatin1String("automatic_captions")).toObject(), true);
    // The headers for the video as a whole, without the cookies that ReadFormat adds for a
    // stream's own address.
    description.headers = HeadersOf(video.value(QLatin1String("http_headers")).toObject());
    return {};
}
