// youtube-dl's description of a video as the job reads it, and the format
// selector each profile gives youtube-dl, tried on Debian's yt-dlp.
#include "core/encoder/OutputProfiles.h"
#include "core/text/Translator.h"
#include "core/youtubedl/FormatSelector.h"
#include "core/youtubedl/SubtitleChoice.h"
#include "core/youtubedl/VideoDescription.h"
#include "core/youtubedl/YoutubeDlReasons.h"
#include "CoreTestSupport.h"
#include "platform/YoutubeDlLaunch.h"
#include "TestProfiles.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using testsupport::NamedProfile;

namespace {

// Builds one entry of the "formats" list in yt-dlp's shape. A codec of "none" says that the stream
// lacks picture or sound. The address ends in the format's id, which is how
// youtubeDlPicksForEveryProfile later tells which formats were taken.
QJsonObject Format(const QString &id, int height, bool video, bool audio, double tbr,
                   const QString &protocol = QStringLiteral("https"))
{
    QJsonObject format{{"format_id", id},
                       {"url", QStringLiteral("https://media.example/%1").arg(id)},
                       {"ext", "mp4"},
                       {"protocol", protocol},
                       {"vcodec", video ? "avc1" : "none"},
                       {"acodec", audio ? "mp4a.40.2" : "none"},
                       {"tbr", tbr}};
    // Sound formats pass 0 and get no height or width at all, rather than a height of zero. The
    // width follows from 16:9 in whole numbers: 1080 gives 1920, and 480 gives 853.
    if (height > 0) {
        format["height"] = height;
        format["width"] = height * 16 / 9;
    }
    return format;
}

// The picture height that FFmpeg's arguments give (-s, -target, scale=); 0:
// the source's.
int HeightTheArgumentsGive(const QString &arguments)
{
    // The patterns are static so that they are compiled once, not for each profile. This one wants
    // digits on both sides of the x, so "-s hd720" falls through to the next pattern.
    static const QRegularExpression size(QStringLiteral("-s (\\d+)x(\\d+)"));
    static const QRegularExpression named(QStringLiteral("-s hd(\\d+)"));
    static const QRegularExpression scale(QStringLiteral("scale=(\\d+):(\\d+)"));
    static const QRegularExpression target(QStringLiteral("-target (ntsc|pal)-(dvd|svcd|vcd)"));
    // A -target names a television norm and a disc type, not a size, so its height has to come
    // from this table. For example, "-target pal-dvd" is looked up as "pal-dvd" and gives 576.
    const QHash<QString, int> targetHeights{{"ntsc-dvd", 480}, {"pal-dvd", 576},  {"ntsc-svcd", 480},
                                            {"pal-svcd", 576}, {"ntsc-vcd", 240}, {"pal-vcd", 288}};
    // The second number is the height: "-s 640x480" gives 480. A size that is written out is tried
    // before the named forms, and the first pattern that matches decides.
    if (const auto match = size.match(arguments); match.hasMatch())
        return match.captured(2).toInt();
    if (const auto match = named.match(arguments); match.hasMatch())
        return match.captured(1).toInt();
    // Only a scale with two plain numbers counts: "scale=1280:720" gives 720. A scale with an
    // expression or a negative number for the width doesn't match and leaves the height to the
    // -target below, or to 0.
    if (const auto match = scale.match(arguments); match.hasMatch())
        return match.captured(2).toInt();
    // Comes last, so that an explicit size in the same arguments wins over the one the target
    // implies.
    if (const auto match = target.match(arguments); match.hasMatch())
        return targetHeights.value(match.captured(1) + u'-' + match.captured(2));
    return 0;
}

// Each profile's tallest picture, what youtube-dl is asked for (the
// selector; the order with the codecs the profile can copy, and with every
// stream encoded), and the picture and sound Debian's yt-dlp then takes from
// the formats youtubeDlPicksForEveryProfile describes, in both orders.
struct ProfileFormats {
    const char16_t *label;
    // 0 means that the profile keeps the source's height; its selector then has no height limit.
    // The same convention is used by HeightTheArgumentsGive, so the two can be compared directly.
    int height;
    // The slashes separate choices in yt-dlp's syntax, tried from the left: the best picture
    // within the height plus the best sound, then one format with both within the height, then the
    // best there is. The last has no limit, so a video that comes only in larger sizes is still
    // downloaded.
    const char *selector;
    // Fields are compared in the order written. "res:480" wants the largest picture up to 480,
    // "proto" then decides between formats of equal height, and the codecs matter only if both are
    // equal. An empty string means that no order is passed.
    const char *sort;
    const char *sortEncodingAll;
    // Format ids with a blank between them, the picture before the sound; a profile for sound has
    // only one. "136 140" means picture 136 with sound 140.
    const char *picked;
    const char *pickedEncodingAll;
};
// The height is the second number of a label, so "(320x480)" is limited to 480. Take "Android
// (MP4) (480x800)": of the offered heights 720 is the largest up to 800. With the codecs in the
// order, H.264 and AAC win there (136 140); with every stream encoded, the codecs drop out and VP9
// and Opus are taken (247 251). At 480 there is only one picture format, so 135 stays and just the
// sound changes. Of the sound profiles only AAC has an order, which takes 140 instead of 251.
constexpr ProfileFormats EveryProfile[] = {
    {u"Advanced Audio Coding (AAC)", 0, "bestaudio/best", "acodec:aac", "", "140", "251"},
    {u"Android (MP4) (240x320)", 320, "bestvideo*[height<=320]+bestaudio/best[height<=320]/best",
     "res:320,proto,vcodec:h264,acodec:aac", "res:320,proto", "133 140", "133 251"},
    {u"Android (MP4) (320x480)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best",
     "res:480,proto,vcodec:h264,acodec:aac", "res:480,proto", "135 140", "135 251"},
    {u"Android (MP4) (480x800)", 800, "bestvideo*[height<=800]+bestaudio/best[height<=800]/best",
     "res:800,proto,vcodec:h264,acodec:aac", "res:800,proto", "136 140", "247 251"},
    {u"Android (MP4) (540x960)", 960, "bestvideo*[height<=960]+bestaudio/best[height<=960]/best",
     "res:960,proto,vcodec:h264,acodec:aac", "res:960,proto", "136 140", "247 251"},
    {u"Android (MP4) (600\u00D71024)", 1024, "bestvideo*[height<=1024]+bestaudio/best[height<=1024]/best",
     "res:1024,proto,vcodec:h264,acodec:aac", "res:1024,proto", "136 140", "247 251"},
    {u"Android (MP4) (720x1280)", 1280, "bestvideo*[height<=1280]+bestaudio/best[height<=1280]/best",
     "res:1280,proto,vcodec:h264,acodec:aac", "res:1280,proto", "137 140", "137 251"},
    {u"Android (MP4) (800\u00D71280)", 1280, "bestvideo*[height<=1280]+bestaudio/best[height<=1280]/best",
     "res:1280,proto,vcodec:h264,acodec:aac", "res:1280,proto", "137 140", "137 251"},
    {u"Android (MP4) (960x540)", 540, "bestvideo*[height<=540]+bestaudio/best[height<=540]/best",
     "res:540,proto,vcodec:h264,acodec:aac", "res:540,proto", "135 140", "135 251"},
    {u"Android (MP4) (1080x1920)", 1920, "bestvideo*[height<=1920]+bestaudio/best[height<=1920]/best",
     "res:1920,proto,vcodec:h264,acodec:aac", "res:1920,proto", "137 140", "137 251"},
    {u"Android (MP4) (1280x800)", 800, "bestvideo*[height<=800]+bestaudio/best[height<=800]/best",
     "res:800,proto,vcodec:h264,acodec:aac", "res:800,proto", "136 140", "247 251"},
    {u"Android (MP4) (1920x1080)", 1080, "bestvideo*[height<=1080]+bestaudio/best[height<=1080]/best",
     "res:1080,proto,vcodec:h264,acodec:aac", "res:1080,proto", "137 140", "137 251"},
    {u"Apple iPhone 5 (MPEG4 H.264)", 1080, "bestvideo*[height<=1080]+bestaudio/best[height<=1080]/best",
     "res:1080,proto,vcodec:h264,acodec:aac", "res:1080,proto", "137 140", "137 251"},
    {u"Apple iPhone 4+ (MPEG4 H.264)", 640, "bestvideo*[height<=640]+bestaudio/best[height<=640]/best",
     "res:640,proto,vcodec:h264,acodec:aac", "res:640,proto", "135 140", "135 251"},
    {u"Apple iPhone (MPEG4 H.264)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best",
     "res:480,proto,vcodec:h264,acodec:aac", "res:480,proto", "135 140", "135 251"},
    {u"Apple iPod Touch 4+ (MPEG4 H.264)", 640, "bestvideo*[height<=640]+bestaudio/best[height<=640]/best",
     "res:640,proto,vcodec:h264,acodec:aac", "res:640,proto", "135 140", "135 251"},
    {u"Apple iPod Touch (MPEG4 H.264)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best",
     "res:480,proto,vcodec:h264,acodec:aac", "res:480,proto", "135 140", "135 251"},
    {u"Apple iPod Classic (MPEG4 H.264)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best",
     "res:480,proto,vcodec:h264,acodec:aac", "res:480,proto", "135 140", "135 251"},
    {u"Apple iPad 3 (MPEG4 H.264)", 1080, "bestvideo*[height<=1080]+bestaudio/best[height<=1080]/best",
     "res:1080,proto,vcodec:h264,acodec:aac", "res:1080,proto", "137 140", "137 251"},
    {u"Apple iPad (MPEG4 H.264)", 768, "bestvideo*[height<=768]+bestaudio/best[height<=768]/best",
     "res:768,proto,vcodec:h264,acodec:aac", "res:768,proto", "136 140", "247 251"},
    {u"Apple Universal (MPEG4 H.264)", 720, "bestvideo*[height<=720]+bestaudio/best[height<=720]/best",
     "res:720,proto,vcodec:h264,acodec:aac", "res:720,proto", "136 140", "247 251"},
    {u"Apple TV (MPEG4 H.264)", 720, "bestvideo*[height<=720]+bestaudio/best[height<=720]/best",
     "res:720,proto,vcodec:h264,acodec:aac", "res:720,proto", "136 140", "247 251"},
    {u"Cell Phone (H.264 3GP)", 288, "bestvideo*[height<=288]+bestaudio/best[height<=288]/best", "res:288,proto",
     "res:288,proto", "133 251", "133 251"},
    {u"Divx Video (AVI)", 0, "bestvideo*+bestaudio/best", "res,proto", "res,proto", "137 251", "137 251"},
    {u"DVD Video MPEG (NTSC)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best", "res:480,proto",
     "res:480,proto", "135 251", "135 251"},
    {u"DVD Video MPEG (NTSC) (16:9)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best", "res:480,proto",
     "res:480,proto", "135 251", "135 251"},
    {u"DVD Video MPEG (PAL)", 576, "bestvideo*[height<=576]+bestaudio/best[height<=576]/best", "res:576,proto",
     "res:576,proto", "135 251", "135 251"},
    {u"DVD Video MPEG (PAL) (16:9)", 576, "bestvideo*[height<=576]+bestaudio/best[height<=576]/best", "res:576,proto",
     "res:576,proto", "135 251", "135 251"},
    {u"Flash Video (FLV)", 0, "bestvideo*+bestaudio/best", "res,proto", "res,proto", "137 251", "137 251"},
    {u"H.264 Web HD Video (MP4)", 720, "bestvideo*[height<=720]+bestaudio/best[height<=720]/best",
     "res:720,proto,vcodec:h264,acodec:aac", "res:720,proto", "136 140", "247 251"},
    {u"H.264 Web SD Video (MP4)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best",
     "res:480,proto,vcodec:h264,acodec:aac", "res:480,proto", "135 140", "135 251"},
    {u"Kindle Fire (MP4)", 600, "bestvideo*[height<=600]+bestaudio/best[height<=600]/best",
     "res:600,proto,vcodec:h264,acodec:aac", "res:600,proto", "135 140", "135 251"},
    {u"Matroska Video (MKV)", 0, "bestvideo*+bestaudio/best", "res,proto", "res,proto", "137 251", "137 251"},
    {u"MP3 Audio Extreme Quality (320 Kbit/s, 48 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio High Quality (256 Kbit/s, 48 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio Medium Quality (192 Kbit/s, 48 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio Medium Quality (160 Kbit/s, 48 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio Standard Quality (128 Kbit/s, 48 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio Low Quality (96 Kbit/s, 44.1 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MP3 Audio Low Quality (64 Kbit/s, 44.1 kHz)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"MPEG-4 Video (MP4)", 0, "bestvideo*+bestaudio/best", "res,proto,vcodec:h264,acodec:aac", "res,proto", "137 140",
     "137 251"},
    {u"Nintendo Wii (MJPEG)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best", "res:480,proto",
     "res:480,proto", "135 251", "135 251"},
    {u"Sony PS3 (MPEG4 H.264)", 1080, "bestvideo*[height<=1080]+bestaudio/best[height<=1080]/best",
     "res:1080,proto,vcodec:h264,acodec:aac", "res:1080,proto", "137 140", "137 251"},
    {u"Sony PSP (MPEG4 H.264)", 240, "bestvideo*[height<=240]+bestaudio/best[height<=240]/best", "res:240,proto",
     "res:240,proto", "133 251", "133 251"},
    {u"Sony PS Vita (MPEG4 H.264)", 544, "bestvideo*[height<=544]+bestaudio/best[height<=544]/best",
     "res:544,proto,vcodec:h264,acodec:aac", "res:544,proto", "135 140", "135 251"},
    {u"SVCD (MPEG2) (NTSC)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best", "res:480,proto",
     "res:480,proto", "135 251", "135 251"},
    {u"SVCD (MPEG2) (PAL)", 576, "bestvideo*[height<=576]+bestaudio/best[height<=576]/best", "res:576,proto",
     "res:576,proto", "135 251", "135 251"},
    {u"VCD (MPEG) (NTSC)", 240, "bestvideo*[height<=240]+bestaudio/best[height<=240]/best", "res:240,proto",
     "res:240,proto", "133 251", "133 251"},
    {u"VCD (MPEG) (PAL)", 288, "bestvideo*[height<=288]+bestaudio/best[height<=288]/best", "res:288,proto",
     "res:288,proto", "133 251", "133 251"},
    {u"WebM HD Video (WEBM)", 720, "bestvideo*[height<=720]+bestaudio/best[height<=720]/best", "res:720,proto",
     "res:720,proto", "247 251", "247 251"},
    {u"WebM SD Video (WEBM)", 480, "bestvideo*[height<=480]+bestaudio/best[height<=480]/best", "res:480,proto",
     "res:480,proto", "135 251", "135 251"},
    {u"Windows Media Audio (WMA)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"Windows Media Video (WMV)", 0, "bestvideo*+bestaudio/best", "res,proto", "res,proto", "137 251", "137 251"},
    {u"Vorbis Audio (OGG)", 0, "bestaudio/best", "", "", "251", "251"},
    {u"Xbox (MPEG4 H.264)", 0, "bestvideo*+bestaudio/best", "res,proto,vcodec:h264,acodec:aac", "res,proto", "137 140",
     "137 251"},
    {u"Xvid Video (AVI)", 0, "bestvideo*+bestaudio/best", "res,proto", "res,proto", "137 251", "137 251"},
    {u"Wave Audio (WAV)", 0, "bestaudio/best", "", "", "251", "251"},
};

} // namespace

// Follows a video's description from yt-dlp's JSON to what the job uses. Most tests give JSON to
// ReadVideoDescription, which fills a VideoDescription and returns a message that is empty on
// success, and then check the fields. Others check the step before it, the selector and order made
// from a profile, and the step after it, the message and remedy when there is no description. The
// folder is shared by the whole class but used by the yt-dlp test alone, and is removed with the
// object.
class VideoDescriptionTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void readsBothShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        // An empty refusal means that the description must be accepted. For a row with a refusal,
        // the number of streams and the first address are not compared, so their values there
        // don't matter.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("streams");
        QTest::addColumn<QString>("firstUrl");
        // Without "requested_formats" the top level is itself the stream. No codec is named here,
        // and the stream must still count as one with a picture: only an explicit "none" says that
        // there isn't one.
        QTest::newRow("one stream at the top")
            << QByteArray("{\"title\": \"T\", \"url\": \"https://a.example/v\", \"protocol\": \"https\"}") << "" << 1
            << "https://a.example/v";
        QTest::newRow("picture and sound")
            << QByteArray("{\"requested_formats\": ["
                          "{\"url\": \"https://a.example/v\", \"vcodec\": \"vp9\", \"acodec\": \"none\"},"
                          "{\"url\": \"https://a.example/a\", \"vcodec\": \"none\", \"acodec\": \"opus\"}]}")
            << "" << 2 << "https://a.example/v";
        // The same two streams as in the row before, but swapped. The result has to be the same,
        // so later steps can rely on streams[0] being the picture when there is one.
        QTest::newRow("sound listed first: the picture goes first")
            << QByteArray("{\"requested_formats\": ["
                          "{\"url\": \"https://a.example/a\", \"vcodec\": \"none\", \"acodec\": \"opus\"},"
                          "{\"url\": \"https://a.example/v\", \"vcodec\": \"vp9\", \"acodec\": \"none\"}]}")
            << "" << 2 << "https://a.example/v";
        QTest::newRow("not JSON") << QByteArray("https://a.example/v\n")
                                  << "youtube-dl gave no description of the video" << 0 << "";
        QTest::newRow("an array") << QByteArray("[1, 2]") << "youtube-dl gave no description of the video" << 0 << "";
        QTest::newRow("empty") << QByteArray() << "youtube-dl gave no description of the video" << 0 << "";
        // One message covers a missing address, an address of the wrong type and any scheme other
        // than http and https. The rows with file and ftp show that it's the scheme that is
        // checked, not just that some text is there.
        const QString noHttp = QStringLiteral("youtube-dl described a stream without an http or https address");
        QTest::newRow("no url") << QByteArray("{\"title\": \"T\"}") << noHttp << 0 << "";
        QTest::newRow("a local file") << QByteArray("{\"url\": \"file:///etc/passwd\"}") << noHttp << 0 << "";
        QTest::newRow("another scheme") << QByteArray("{\"url\": \"ftp://a.example/v\"}") << noHttp << 0 << "";
        QTest::newRow("url of the wrong type") << QByteArray("{\"url\": 5}") << noHttp << 0 << "";
        // A single bad stream refuses the whole description. Keeping only the good one would give
        // a video without its sound or picture and no word about it.
        QTest::newRow("one good, one bad")
            << QByteArray("{\"requested_formats\": [{\"url\": \"https://a.example/v\"}, {\"url\": \"data:x\"}]}")
            << noHttp << 0 << "";
        // Two is the most: one stream for the picture and one for the sound. These three have good
        // addresses, so the number alone is the reason for the refusal.
        QTest::newRow("three streams") << QByteArray("{\"requested_formats\": [{\"url\": \"https://a/1\"}, {\"url\": "
                                                     "\"https://a/2\"}, {\"url\": \"https://a/3\"}]}")
                                       << "youtube-dl chose more streams than a video has" << 0 << "";
        // The storyboard's still pictures, all that a stale yt-dlp may find.
        QTest::newRow("the storyboard's pictures")
            << QByteArray("{\"format_id\": \"sb0\", \"format_note\": \"storyboard\", \"ext\": \"mhtml\", "
                          "\"protocol\": \"mhtml\", \"vcodec\": \"none\", \"acodec\": \"none\", "
                          "\"url\": \"https://i.ytimg.com/sb/dQw4w9WgXcQ/storyboard3_L3/M$M.jpg\"}")
            << "youtube-dl found only the video's preview pictures, no stream with picture or sound" << 0 << "";
        // A codec that isn't named is not the same as "none". Here only the picture is ruled out,
        // so the stream is taken as sound; in the storyboard's row both are "none", and nothing is
        // left to download.
        QTest::newRow("sound alone, no picture codec named")
            << QByteArray("{\"url\": \"https://a.example/a\", \"vcodec\": \"none\"}") << "" << 1
            << "https://a.example/a";
    }
    void readsBothShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        QFETCH(int, streams);
        QFETCH(QString, firstUrl);
        VideoDescription description;
        QCOMPARE(ReadVideoDescription(json, description).InEnglish(), refusal);
        // After a refusal the description isn't looked at, so what it then holds is left open and
        // callers must not use it.
        if (!refusal.isEmpty())
            return;
        QCOMPARE(description.streams.size(), streams);
        QCOMPARE(description.streams[0].url, firstUrl);
        // The addresses in the table carry the answer: one ending in "/a" is sound, and every
        // other accepted one has a picture. A new row must keep to this.
        QCOMPARE(description.streams[0].hasVideo, !firstUrl.endsWith(QLatin1String("/a")));
    }

    // The cookies yt-dlp gives a format apart from its headers go with its
    // requests only where they belong: their domain and path, https for the
    // secure ones, not expired; a Cookie header of an older yt-dlp stays.
    void cookiesOfAFormat_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("cookies");
        QTest::addColumn<QString>("header"); // the format's old Cookie header; empty: none
        QTest::addColumn<QByteArray>("sent");
        // The host lies below media.example, and the path is /videoplayback with a query after it.
        // The rows change the cookies against this address, or the address itself where the host
        // or scheme matters.
        const QString media = QStringLiteral("https://rr1.media.example/videoplayback?id=1");
        // The cookies come as one string, each followed by its own attributes. Expires is in
        // seconds since 1970; this value is far ahead, so the cookie is valid. Only the name and
        // value are sent, not the attributes.
        QTest::newRow("a domain cookie") << media
                                         << "SID=secret; Domain=.media.example; Path=/; Secure; "
                                            "Expires=4102444800"
                                         << "" << QByteArray("SID=secret");
        // A name that is no attribute starts the next cookie, so LOGIN ends the attributes of SID.
        // Each is then judged by its own domain, and only SID fits the host.
        QTest::newRow("two, one for another domain")
            << media << "SID=secret; Domain=.media.example; Path=/; LOGIN=x; Domain=.other.example; Path=/"
            << "" << QByteArray("SID=secret");
        // "evilmedia.example" does end in "media.example", but not at a dot. A plain comparison of
        // the endings would send the cookie to a stranger's host.
        QTest::newRow("a domain that only ends like it") << "https://evilmedia.example/v"
                                                         << "SID=secret; Domain=media.example; Path=/"
                                                         << "" << QByteArray();
        // The leading dot of the domain must not shut out the domain itself: .media.example covers
        // media.example as well as the hosts below it.
        QTest::newRow("the host itself") << "https://media.example/v"
                                         << "SID=secret; Domain=.media.example"
                                         << "" << QByteArray("SID=secret");
        // Secure belongs to SID alone and must not carry over to A, which comes after it. Over
        // http SID is therefore held back and A=1 still goes.
        QTest::newRow("secure over plain http") << "http://rr1.media.example/v"
                                                << "SID=secret; Domain=.media.example; Secure; A=1; "
                                                   "Domain=.media.example"
                                                << "" << QByteArray("A=1");
        // This time lies in the past, so the cookie is dropped although its domain fits.
        QTest::newRow("expired") << media << "SID=secret; Domain=.media.example; Expires=1000000000"
                                 << "" << QByteArray();
        // The path of the address is /videoplayback: a cookie for /account has no business there,
        // while one for /videoplayback goes along.
        QTest::newRow("another path") << media
                                      << "SID=secret; Domain=.media.example; Path=/account; P=2; "
                                         "Domain=.media.example; Path=/videoplayback"
                                      << "" << QByteArray("P=2");
        // Without a domain nothing tells where the cookie belongs, so it isn't sent, not even to
        // the host of the format itself.
        QTest::newRow("no domain named") << media << "SID=secret; Path=/"
                                         << "" << QByteArray();
        // The quotes are part of the value and are passed on as they came. A cookie with an empty
        // value is still a cookie and isn't skipped.
        QTest::newRow("an empty value, quoted") << media << "E=\"\"; Domain=.media.example"
                                                << "" << QByteArray("E=\"\"");
        // A line break inside the value would end the Cookie header and begin another one in the
        // request. The cookie is dropped whole, not shortened to the part before the break.
        QTest::newRow("a header that would split") << media << "SID=a\r\nInjected: yes; Domain=.media.example"
                                                   << "" << QByteArray();
        QTest::newRow("an older yt-dlp's header") << media << ""
                                                  << "OLD=1" << QByteArray("OLD=1");
        // The old header's text comes first and the cookies that fit are added after "; ", so
        // there is one Cookie header and not two.
        QTest::newRow("both") << media << "SID=secret; Domain=.media.example"
                              << "OLD=1" << QByteArray("OLD=1; SID=secret");
    }
    void cookiesOfAFormat()
    {
        QFETCH(QString, url);
        QFETCH(QString, cookies);
        QFETCH(QString, header);
        QFETCH(QByteArray, sent);
        QJsonObject format{{"url", url}, {"http_headers", QJsonObject{{"User-Agent", "UA"}}}};
        if (!cookies.isEmpty())
            format["cookies"] = cookies;
        // The header object is replaced as a whole, so the User-Agent has to be named again. An
        // empty column leaves out the field itself, as a yt-dlp without it would, instead of
        // giving an empty string.
        if (!header.isEmpty())
            format["http_headers"] = QJsonObject{{"User-Agent", "UA"}, {"Cookie", header}};
        VideoDescription description;
        QCOMPARE(ReadVideoDescription(QJsonDocument(format).toJson(), description).InEnglish(), QString());
        QByteArray cookie;
        // If no Cookie header was made, the value stays empty, which is what the rows expect when
        // nothing may be sent.
        for (const auto &[name, value] : description.streams[0].headers) {
            if (name == "Cookie")
                cookie = value;
        }
        QCOMPARE(cookie, sent);
        // A stream counts as signed in exactly when a cookie goes with it, whichever of the two
        // fields it came from. A cookie that was dropped must not leave the mark behind.
        QCOMPARE(description.streams[0].SignedIn(), !sent.isEmpty());
    }

    // Every field the job uses, and values of the wrong type or out of range.
    void readsTheFieldsSafely()
    {
        VideoDescription description;
        QCOMPARE(ReadVideoDescription(
                     "{\"title\": \"Café\", \"duration\": 212.4, \"url\": \"https://a.example/v\","
                     "\"protocol\": \"m3u8_native\", \"ext\": \"mp4\", \"height\": 720, \"filesize_approx\": 12345,"
                     "\"http_headers\": {\"User-Agent\": \"UA\", \"Accept\": \"*/*\", \"Bad Name\": \"x\", "
                     "\"X-Split\": \"a\\r\\nInjected: yes\", \"X-Number\": 5},"
                     "\"downloader_options\": {\"http_chunk_size\": 10485760}, \"available_at\": 1767225612}",
                     description)
                     .InEnglish(),
                 QString());
        QCOMPARE(description.title, QStringLiteral("Café"));
        QCOMPARE(description.durationSeconds, 212.4);
        const StreamFormat &stream = description.streams[0];
        // The protocol "m3u8_native" marks an HLS playlist, which is a list of pieces and not the
        // media file itself. The address has no .m3u8 ending here, so the protocol alone must be
        // enough.
        QVERIFY(stream.IsPlaylist());
        QCOMPARE(stream.height, 720);
        // There is no "filesize" in this description, so the approximate size is taken in its
        // place.
        QCOMPARE(stream.size, 12345);
        // The chunk size is nested in "downloader_options" and not a field of the stream itself.
        QCOMPARE(stream.chunkSize, 10485760);
        QCOMPARE(stream.availableAt, 1767225612);
        // Three headers are dropped: a name with a blank in it, a value with a line break that
        // would start a header of its own, and a value that isn't text. The two others come out
        // sorted by name, which is why Accept is first although it was listed second.
        QCOMPARE(stream.headers, (QList<QPair<QByteArray, QByteArray>>{{"Accept", "*/*"}, {"User-Agent", "UA"}}));

        // Reads into the same object on purpose. Fields that can't be used must return to their
        // defaults and not keep what the first description left there, such as the title or the
        // 212.4 seconds.
        QCOMPARE(
            ReadVideoDescription("{\"title\": 7, \"duration\": -5, \"url\": \"https://a.example/v\", \"height\": 1e300,"
                                 "\"filesize\": \"big\", \"http_headers\": [\"x\"], \"downloader_options\": 3,"
                                 "\"available_at\": \"soon\"}",
                                 description)
                .InEnglish(),
            QString());
        QCOMPARE(description.title, QString());
        QCOMPARE(description.durationSeconds, 0.0);
        // 1e300 is a number but fits no int, so it counts as unknown instead of being converted.
        QCOMPARE(description.streams[0].height, 0);
        // An unknown size is -1 and not 0 like the other fields, so it can't be taken for an empty
        // file.
        QCOMPARE(description.streams[0].size, -1);
        QCOMPARE(description.streams[0].chunkSize, 0);
        QCOMPARE(description.streams[0].availableAt, 0);
        QVERIFY(description.streams[0].headers.isEmpty());
        QVERIFY(!description.streams[0].IsPlaylist());
    }

    // Chapters in order and within the video (overlapping, empty, reversed
    // or late ones dropped); one subtitle track per language and kind,
    // WebVTT before SubRip, only from the web and only as text FFmpeg reads.
    void chaptersAndSubtitles()
    {
        VideoDescription description;
        QCOMPARE(ReadVideoDescription(
                     "{\"url\": \"https://a.example/v\", \"duration\": 60,"
                     "\"chapters\": [{\"start_time\": 0, \"end_time\": 20, \"title\": \" Intro\\n\"},"
                     "{\"start_time\": 10, \"end_time\": 30, \"title\": \"overlaps\"},"
                     "{\"start_time\": 20, \"end_time\": 20, \"title\": \"empty\"},"
                     "{\"start_time\": 20, \"end_time\": 90, \"title\": \"Rest\"},"
                     "{\"start_time\": 70, \"end_time\": 80, \"title\": \"after the end\"}],"
                     "\"subtitles\": {\"de\": [{\"ext\": \"srt\", \"url\": \"https://s.example/de.srt\"},"
                     "{\"ext\": \"vtt\", \"url\": \"https://s.example/de.vtt\"}],"
                     "\"fr\": [{\"ext\": \"json3\", \"url\": \"https://s.example/fr.json3\"}],"
                     "\"es\": [{\"ext\": \"vtt\", \"url\": \"file:///etc/passwd\"}]},"
                     "\"automatic_captions\": {\"en\": [{\"ext\": \"vtt\", \"url\": \"https://s.example/en.vtt\"}]},"
                     "\"http_headers\": {\"User-Agent\": \"UA\"}}",
                     description)
                     .InEnglish(),
                 QString());
        // Followed in order: 0 to 20 is kept with its title trimmed; 10 to 30 begins before 20,
        // where the last one ended; 20 to 20 has no length; 20 to 90 is cut to the video's 60
        // seconds; 70 to 80 lies wholly after them. Dropping the overlapping one doesn't move the
        // end, so "Rest" can still start at 20.
        QCOMPARE(description.chapters,
                 (QList<VideoChapter>{{0, 20, QStringLiteral("Intro")}, {20, 60, QStringLiteral("Rest")}}));
        // French has only json3, which isn't taken, and Spanish only a local file. Neither gives a
        // track, and neither makes the whole description fail.
        QCOMPARE(description.subtitles.size(), 2);
        QCOMPARE(description.subtitles[0].language, QStringLiteral("de"));
        // SubRip is listed first for German, but WebVTT is preferred, so the order of the list
        // doesn't decide.
        QCOMPARE(description.subtitles[0].url, QStringLiteral("https://s.example/de.vtt"));
        QVERIFY(!description.subtitles[0].automatic);
        // The automatic captions follow the video's own subtitles in the list, with the flag to
        // tell them apart.
        QCOMPARE(description.subtitles[1].language, QStringLiteral("en"));
        QVERIFY(description.subtitles[1].automatic);
        // The headers are kept on the description too, not just on its streams, for requests that
        // belong to no stream.
        QCOMPARE(description.headers, (QList<QPair<QByteArray, QByteArray>>{{"User-Agent", "UA"}}));
    }

    // The tracks a description offers: only languages named by a tag (the
    // key becomes part of a file's name), only files fetched whole (not an
    // HLS playlist of timed text), machine translations marked. The
    // automatic captions in the shape yt-dlp gives them.
    void subtitleTracksOffered_data()
    {
        QTest::addColumn<QJsonObject>("subtitles");
        QTest::addColumn<QJsonObject>("automatic");
        QTest::addColumn<QStringList>("tracks"); // "<language> <ext> own|auto|translated"
        // One format of a track as yt-dlp lists it.
        const auto format = [](const char *ext, const QString &url, const char *protocol = "https") {
            return QJsonObject{{"ext", ext}, {"url", url}, {"protocol", protocol}, {"name", "a name"}};
        };
        // A track with a single WebVTT file, enough for the rows in which only the language key or
        // the order matters.
        const auto vtt = [&format](const QString &url) { return QJsonArray{format("vtt", url)}; };
        // The part that the caption addresses have in common. The rows add "lang" for the language
        // spoken, "fmt" for the file type and, for a machine translation, "tlang" for the language
        // translated into.
        const QString timedText = QStringLiteral("https://www.youtube.com/api/timedtext?v=clip01&caps=asr&kind=asr");
        // Region letters and digits are both fine in a tag. The tracks come out sorted by key,
        // because QJsonObject keeps its keys in order: es-419 is expected first although it was
        // put in second.
        QTest::newRow("tags with a region or digits")
            << QJsonObject{{"pt-BR", vtt("https://s.example/pt.vtt")}, {"es-419", vtt("https://s.example/es.vtt")}}
            << QJsonObject() << QStringList{"es-419 vtt own", "pt-BR vtt own"};
        // The key ends up in a file name, so one with slashes and ".." could lead out of the
        // folder. It's left out and not repaired, and the good track beside it stays.
        QTest::newRow("a key that is a path") << QJsonObject{{"en-x/../../escaped", vtt("https://s.example/x.vtt")},
                                                             {"en", vtt("https://s.example/en.vtt")}}
                                              << QJsonObject() << QStringList{"en vtt own"};
        // One key for each way to fail: empty, a hyphen at the start, a blank, a backslash, a
        // letter outside ASCII, dots only, and 36 characters, one more than the longest that is
        // accepted.
        QTest::newRow("keys that are no tags")
            << QJsonObject{{"", vtt("https://s.example/1.vtt")},
                           {"-en", vtt("https://s.example/2.vtt")},
                           {"en x", vtt("https://s.example/3.vtt")},
                           {"de\\x", vtt("https://s.example/4.vtt")},
                           {"d\u00e9", vtt("https://s.example/5.vtt")},
                           {"..", vtt("https://s.example/6.vtt")},
                           {"abcdefghij-abcdefghij-abcdefghij-abc", vtt("https://s.example/7.vtt")}}
            << QJsonObject() << QStringList();
        // The other side of the limit: this key has 35 characters and is taken, while the last key
        // of the row above has one more.
        QTest::newRow("the longest tag") << QJsonObject{{"abcdefghij-abcdefghij-abcdefghij-ab",
                                                         vtt("https://s.example/7.vtt")}}
                                         << QJsonObject() << QStringList{"abcdefghij-abcdefghij-abcdefghij-ab vtt own"};
        // WebVTT would be preferred, but for English it's offered only as a playlist, so the
        // SubRip file is taken. German has nothing but the playlist and gives no track at all: the
        // protocol is checked before the file type is chosen.
        QTest::newRow("an HLS playlist of timed text")
            << QJsonObject()
            << QJsonObject{{"en",
                            QJsonArray{
                                format(
                                    "vtt",
                                    "https://manifest.example/api/timedtext/hls_timedtext_playlist/lang/en/index.m3u8",
                                    "m3u8_native"),
                                format("srt", timedText + "&lang=en&fmt=srt")}},
                           {"de",
                            QJsonArray{format(
                                "vtt",
                                "https://manifest.example/api/timedtext/hls_timedtext_playlist/lang/de/index.m3u8",
                                "m3u8_native")}}}
            << QStringList{"en srt auto"};
        // It is "tlang" in the address that makes a track a translation, wherever it stands: in
        // the middle for German, at the end for French. "en" and "en-orig" have only "lang" and
        // stay plain automatic tracks. The types json3, srv3 and ttml are passed over although
        // they are listed first.
        QTest::newRow("machine translations")
            << QJsonObject()
            << QJsonObject{{"en-orig",
                            QJsonArray{format("json3", timedText + "&lang=en&fmt=json3"),
                                       format("vtt", timedText + "&lang=en&fmt=vtt")}},
                           {"en",
                            QJsonArray{format("srv3", timedText + "&lang=en&fmt=srv3"),
                                       format("vtt", timedText + "&lang=en&fmt=vtt")}},
                           {"de",
                            QJsonArray{format("ttml", timedText + "&lang=en&tlang=de&fmt=ttml"),
                                       format("vtt", timedText + "&lang=en&tlang=de&fmt=vtt")}},
                           {"fr", QJsonArray{format("vtt", timedText + "&lang=en&fmt=vtt&tlang=fr")}}}
            << QStringList{"de vtt translated", "en vtt auto", "en-orig vtt auto", "fr vtt translated"};
    }
    void subtitleTracksOffered()
    {
        QFETCH(QJsonObject, subtitles);
        QFETCH(QJsonObject, automatic);
        QFETCH(QStringList, tracks);
        const QJsonObject video{
            {"url", "https://a.example/v"}, {"subtitles", subtitles}, {"automatic_captions", automatic}};
        VideoDescription description;
        QCOMPARE(ReadVideoDescription(QJsonDocument(video).toJson(), description).InEnglish(), QString());
        QStringList read;
        // Translated is asked first, because a translated track comes from the automatic captions;
        // asked the other way round, it would be written as "auto". The file type is part of the
        // text, so the rows check which file was taken as well.
        for (const SubtitleTrack &track : description.subtitles)
            read << track.language + u' ' + track.ext + u' '
                    + (track.translated      ? QStringLiteral("translated")
                           : track.automatic ? QStringLiteral("auto")
                                             : QStringLiteral("own"));
        QCOMPARE(read, tracks);
    }

    // One track per wanted language, in their order: the video's own, else
    // (when allowed) the automatic one; a language takes its regional forms.
    // A machine translation only when no wanted language has anything
    // better, and then one.
    void subtitleChoice_data()
    {
        // Cast to SubtitleKind below, so the numbers must follow its values: 0 takes nothing, 1
        // only the video's own tracks, 2 the automatic ones as well.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("chosen"); // "<language> own|auto|translated"
        QTest::newRow("none") << 0 << QStringList{"de", "en"} << QStringList();
        // English is offered only as an automatic track, so it's missing here and no replacement
        // is looked for.
        QTest::newRow("own only") << 1 << QStringList{"de", "en"} << QStringList{"de own"};
        // German is there both ways, and the own track wins. The choice is made for each language,
        // so English can be automatic beside it.
        QTest::newRow("own, else automatic") << 2 << QStringList{"de", "en"} << QStringList{"de own", "en auto"};
        QTest::newRow("a regional form") << 1 << QStringList{"pt"} << QStringList{"pt-BR own"};
        // A language named twice must not give the same track twice.
        QTest::newRow("twice the same language") << 2 << QStringList{"en", "en"} << QStringList{"en auto"};
        QTest::newRow("none in the language") << 2 << QStringList{"ja"} << QStringList();
        // French is wanted first, but there is only a translation of it. The automatic English
        // track is better, so French is dropped altogether and not added as a second track.
        QTest::newRow("no translation beside an automatic track")
            << 2 << QStringList{"fr", "en"} << QStringList{"en auto"};
        QTest::newRow("no translation beside an own track") << 2 << QStringList{"it", "pt"} << QStringList{"pt-BR own"};
        // Nothing exists for Japanese, and French and Italian have only translations. The first of
        // them in the wanted order is taken, and then it stops: Italian is not added.
        QTest::newRow("a translation when nothing is better")
            << 2 << QStringList{"ja", "fr", "it"} << QStringList{"fr translated"};
        QTest::newRow("no translation of own tracks only") << 1 << QStringList{"fr"} << QStringList();
    }
    void subtitleChoice()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, languages);
        QFETCH(QStringList, chosen);
        // The fields are language, address, file type, automatic and translated. "de-AT" stands
        // before "de" on purpose: if the first track that fits were taken, the regional form would
        // win over the exact one. The two translations are marked automatic as well.
        const QList<SubtitleTrack> offered{{"de-AT", "https://s.example/1", "vtt", false},
                                           {"de", "https://s.example/2", "vtt", false},
                                           {"pt-BR", "https://s.example/3", "vtt", false},
                                           {"de", "https://s.example/4", "vtt", true},
                                           {"en", "https://s.example/5", "vtt", true},
                                           {"fr", "https://s.example/6?tlang=fr", "vtt", true, true},
                                           {"it", "https://s.example/7?tlang=it", "vtt", true, true}};
        QStringList taken;
        for (const SubtitleTrack &track : ChooseSubtitles(offered, static_cast<SubtitleKind>(kind), languages))
            taken << track.language
                    + (track.translated      ? QStringLiteral(" translated")
                           : track.automatic ? QStringLiteral(" auto")
                                             : QStringLiteral(" own"));
        QCOMPARE(taken, chosen);
    }

    // What the saved file's tags take from the description: the artist the
    // service names before the uploader and the channel, the date as
    // YYYY-MM-DD (or the year), the page, and the named or the largest
    // thumbnail, only from the web.
    void tagFields_data()
    {
        // A piece of JSON, names and values without the braces, which the test sets into a whole
        // description. It must not be empty or end in a comma, or the JSON around it would be
        // broken.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("cover");
        // Everything has a rival here: the artist wins over the uploader, and the release date
        // over the upload date. 20230102 is only split up, to 2023-01-02, with no conversion
        // between time zones.
        QTest::newRow("all named") << QByteArray(
            "\"artist\": \"Band\", \"uploader\": \"Up\", \"release_date\": \"20230102\", "
            "\"upload_date\": \"20240506\", \"webpage_url\": \"https://w.example/watch?v=1\", "
            "\"thumbnail\": \"https://i.example/max.jpg\"")
                                   << "Band"
                                   << "2023-01-02"
                                   << "https://w.example/watch?v=1"
                                   << "https://i.example/max.jpg";
        // The uploader comes before the channel, and the blanks around the name are cut. Without a
        // release date the upload date is used.
        QTest::newRow("uploader, upload date")
            << QByteArray("\"uploader\": \" Up \", \"channel\": \"Ch\", \"upload_date\": \"20240506\"") << "Up"
            << "2024-05-06"
            << ""
            << "";
        // "2024" isn't a full date of eight digits and can't be used as an upload date. The
        // release year can, and is given as a year alone, with no month or day made up for it.
        QTest::newRow("channel, release year")
            << QByteArray("\"channel\": \"Ch\", \"release_year\": 1999, \"upload_date\": \"2024\"") << "Ch"
            << "1999"
            << ""
            << "";
        // The file address has the largest size of the three but isn't from the web, so it's out
        // before sizes are compared. Of the other two, 1280 by 720 is larger than 120 by 90,
        // whatever their file type.
        QTest::newRow("the largest thumbnail of the list") << QByteArray(
            "\"thumbnails\": [{\"url\": \"https://i.example/big.webp\", \"width\": 1280, \"height\": 720},"
            "{\"url\": \"https://i.example/small.jpg\", \"width\": 120, \"height\": 90},"
            "{\"url\": \"file:///etc/huge.jpg\", \"width\": 9000, \"height\": 9000}]")
                                                           << ""
                                                           << ""
                                                           << ""
                                                           << "https://i.example/big.webp";
        // The upload date already has hyphens, which isn't the form yt-dlp gives, so it's dropped
        // and not passed through. None of these fields is needed for the download, so the
        // description is still accepted.
        QTest::newRow("nothing from outside the web") << QByteArray(
            "\"thumbnail\": \"file:///etc/passwd\", \"webpage_url\": \"javascript:x\", \"upload_date\": \"2024-05-06\"")
                                                      << ""
                                                      << ""
                                                      << ""
                                                      << "";
    }
    void tagFields()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, artist);
        QFETCH(QString, date);
        QFETCH(QString, page);
        QFETCH(QString, cover);
        VideoDescription description;
        // The address and the User-Agent are the same for every row, and the row's fields are set
        // in after them.
        QCOMPARE(ReadVideoDescription("{\"url\": \"https://a.example/v\", \"http_headers\": {\"User-Agent\": \"UA\"}, "
                                          + fields + "}",
                                      description)
                     .InEnglish(),
                 QString());
        QCOMPARE(description.artist, artist);
        QCOMPARE(description.date, date);
        QCOMPARE(description.webAddress, page);
        QCOMPARE(description.coverUrl, cover);
        // The cover is fetched with these.
        QCOMPARE(description.streams.value(0).headers, (QList<QPair<QByteArray, QByteArray>>{{"User-Agent", "UA"}}));
    }

    // The picture height of each profile is the one its arguments give, and
    // youtube-dl is asked for no taller picture than that; the codecs a
    // profile can copy come after the height and protocol, unless every
    // stream is to be encoded.
    void selectorOfEveryProfile_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("sortEncodingAll");
        for (const ProfileFormats &expected : EveryProfile) {
            const QString label = QString::fromUtf16(expected.label);
            QTest::addRow("%s", qPrintable(label)) << label << expected.height << QString(expected.selector)
                                                   << QString(expected.sort) << QString(expected.sortEncodingAll);
        }
    }
    void selectorOfEveryProfile()
    {
        QFETCH(QString, label);
        QFETCH(int, height);
        QFETCH(QString, selector);
        QFETCH(QString, sort);
        QFETCH(QString, sortEncodingAll);
        const OutputProfile &profile = NamedProfile(label);
        // Whether a profile is for sound is checked against its file extension, a second source
        // beside the profile's own answer. A new sound format needs its extension in this list.
        QCOMPARE(profile.IsAudio(), QStringList({"aac", "mp3", "ogg", "wav", "wma"}).contains(profile.extension));
        QCOMPARE(profile.pictureHeight, height);
        // The height in the profile and the size in its FFmpeg arguments are kept separately, so
        // either can be changed alone. Comparing both with the table catches that; otherwise the
        // download could be smaller than the picture FFmpeg is told to make.
        QCOMPARE(HeightTheArgumentsGive(profile.arguments), height);
        QCOMPARE(FormatSelectorFor(profile), selector);
        QCOMPARE(FormatSortFor(profile), sort);
        // With true, the codecs must be gone from the order: if every stream is encoded anyway,
        // it's no use to prefer one that could have been copied.
        QCOMPARE(FormatSortFor(profile, true), sortEncodingAll);
    }

    // The table above names every profile, each once.
    void everyProfileHasItsFormats()
    {
        QStringList labels;
        for (const ProfileFormats &expected : EveryProfile)
            labels << QString::fromUtf16(expected.label);
        // Both lists are sorted, because the table needn't follow the order of the profiles.
        // Nothing is made unique, so a label that is missing, unknown or there twice shows up as a
        // difference.
        labels.sort();
        QStringList profiles = ProfileLabels();
        profiles.sort();
        QCOMPARE(labels, profiles);
    }

    // Debian's yt-dlp applies each profile's selector and order to a
    // description shaped like the service's: what it picks is never a smaller
    // picture than the profile could have had, nor one taller than the
    // profile's, nor a playlist where a file of the same height is there; a
    // profile that can copy H.264 and AAC takes them over VP9 and Opus of the
    // same height, the others take what the service ranks best.
    void youtubeDlPicksForEveryProfile()
    {
#ifdef Q_OS_WIN
        QSKIP("Checks the selectors against the build machine's yt-dlp, which the Windows test run does not have");
#endif
        // Picture alone at four heights, two AAC sounds, and 18, the one format with both. There's
        // no picture between 480 and 720, so a limit of 576 or 640 must lead to 135.
        QJsonArray formats{Format("18", 360, true, true, 500),     Format("133", 240, true, false, 200),
                           Format("135", 480, true, false, 800),   Format("136", 720, true, false, 1500),
                           Format("137", 1080, true, false, 3000), Format("139", 0, false, true, 48),
                           Format("140", 0, false, true, 128)};
        // VP9 at the height of 136, with a slightly lower bitrate. The pair shows whether the
        // order names a codec: with H.264 in it 136 is taken, without it 247.
        QJsonObject vp9 = Format("247", 720, true, false, 1400);
        vp9["vcodec"] = "vp9";
        formats.append(vp9);
        // The counterpart for sound: Opus beside the AAC of 140. The table expects 251 wherever
        // AAC isn't asked for.
        QJsonObject opus = Format("251", 0, false, true, 140);
        opus["acodec"] = "opus";
        opus["ext"] = "webm";
        formats.append(opus);
        // HLS copies at 720p and 1080p that rank first by everything but their protocol.
        for (const auto &[id, height] : {std::pair{"311", 720}, std::pair{"616", 1080}}) {
            // Far more bitrate than the plain files of the same height, and 60 frames on top. Only
            // "proto", placed right after the height in the order, keeps these two from being
            // picked.
            QJsonObject hls = Format(id, height, true, false, 9000, QStringLiteral("m3u8_native"));
            hls["fps"] = 60;
            formats.append(hls);
        }
        const QJsonObject video{{"id", "clip01"},
                                {"title", "My Clip"},
                                {"duration", 10},
                                {"extractor", "youtube"},
                                {"extractor_key", "Youtube"},
                                {"webpage_url", "https://www.youtube.com/watch?v=clip01"},
                                {"_type", "video"},
                                {"formats", formats}};
        const QString described = work.filePath(QStringLiteral("described.json"));
        // Has to be written before the first run below, since yt-dlp reads the video from this
        // file and not from the network.
        testsupport::WriteWholeFile(described, QJsonDocument(video).toJson());
        // Runs yt-dlp once and gives the ids of the formats it chose, picture first. Its answer
        // goes through ReadVideoDescription, so the reading of a real "requested_formats" is
        // tested along with the choice.
        const auto picked = [&](const QString &selector, const QString &sort) {
            QProcess ytdlp;
            QStringList arguments{"--load-info-json", described,  "--dump-single-json",
                                  "--no-warnings",    "--format", selector};
            // An empty order means that the option is left out, so yt-dlp ranks by its own rules,
            // as it does for the sound profiles without an order.
            if (!sort.isEmpty())
                arguments << "--format-sort" << sort;
            ytdlp.start(QStringLiteral("yt-dlp"), arguments);
            // If yt-dlp can't be started or takes longer than a minute, what was read is no
            // complete JSON. The refusal then appears in the result, so the comparison fails with
            // a reason.
            ytdlp.waitForFinished(60000);
            VideoDescription description;
            const QString refusal = ReadVideoDescription(ytdlp.readAllStandardOutput(), description).InEnglish();
            QStringList found{refusal};
            // The last part of the address is the format's id, as Format wrote it: ".../137" gives
            // "137".
            for (const StreamFormat &stream : description.streams)
                found << stream.url.section(u'/', -1);
            // The refusal is the first entry. On success it's empty and is cut off, leaving just
            // the ids; after a failure it stays, so that the message shows it.
            return found.mid(refusal.isEmpty() ? 1 : 0);
        };
        // Without the order, the playlist would be picked.
        QCOMPARE(picked(FormatSelectorFor(NamedProfile(u"Android (MP4) (1920x1080)")), {}),
                 (QStringList{"616", "251"}));
        // One run for each distinct question.
        QHash<QPair<QString, QString>, QString> answers;
        const auto answer = [&](const QString &selector, const QString &sort) {
            const QPair<QString, QString> question{selector, sort};
            if (!answers.contains(question))
                answers.insert(question, picked(selector, sort).join(u' '));
            return answers.value(question);
        };
        for (const ProfileFormats &expected : EveryProfile) {
            const OutputProfile &profile = NamedProfile(QString::fromUtf16(expected.label));
            const QString selector = FormatSelectorFor(profile);
            // All profiles are tried in one test and not in rows, so that they can share the
            // answers. The message must therefore name the profile; the answer it repeats comes
            // from the stored ones and starts no second run.
            QVERIFY2(answer(selector, FormatSortFor(profile)) == QLatin1String(expected.picked),
                     qPrintable(profile.label + ": " + answer(selector, FormatSortFor(profile))));
            // The same selector with the order for encoding everything. For a profile that can't
            // copy the streams the two orders are equal, and the stored answer serves both.
            QVERIFY2(answer(selector, FormatSortFor(profile, true)) == QLatin1String(expected.pickedEncodingAll),
                     qPrintable(profile.label
                                + ", every stream encoded: " + answer(selector, FormatSortFor(profile, true))));
        }
    }

    // What the window says when youtube-dl gives no description, and the
    // remedy it offers.
    void refusals_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("givenRuntime");
        QTest::addColumn<QString>("message");
        QTest::addColumn<JobMessageKind>("kind");
        // A warning before the error: the message expected for this text holds only the error,
        // with "ERROR:" written as "Error:". The video's id is part of what the user sees.
        const QString nsig = QStringLiteral("WARNING: x\nERROR: [youtube] abc: nsig extraction failed\n");
        // The exit code alone decides here, since nothing was printed. The constant is the
        // launcher's own, so the case can't be mistaken for a failure of yt-dlp.
        QTest::newRow("our launcher found no yt-dlp")
            << platform::NoYtDlpExitCode << "" << false << "Error: " + Texts::NoYtDlpFound.defaultText
            << JobMessageKind::Warning;
        // With no output and an ordinary failure there is nothing to quote, so the general text
        // stands alone, without "Error: " before it.
        QTest::newRow("nothing said") << 1 << "" << false << Texts::CannotDownload.defaultText
                                      << JobMessageKind::Warning;
        // An exit code of 0 means that yt-dlp saw no error, so the text to show is the reason why
        // its answer couldn't be read, which the caller passes in.
        QTest::newRow("something that is no description")
            << 0 << "{not json" << false << "Error: unreadable" << JobMessageKind::Warning;
        // Today's texts, as yt-dlp prints them (2025-2026).
        const QString bot = QStringLiteral(
            "ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or "
            "--cookies for the authentication. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-"
            "yt-dlp  for how to manually pass cookies. Also see  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#"
            "exporting-youtube-cookies  for tips on effectively exporting YouTube cookies\n");
        // mid(7) cuts off "ERROR: ", which is seven characters long, and simplified() turns the
        // double blanks around the links into single ones. The advice on signing in follows after
        // an empty line. The kind stays a plain warning, so no update is offered that couldn't
        // help.
        QTest::newRow("a robot check: sign in, no update")
            << 1 << bot << false << "Error: " + bot.mid(7).simplified() + "\n\n" + Texts::SignInNeeded.defaultText
            << JobMessageKind::Warning;
        const QString noRuntime = QStringLiteral(
            "WARNING: [youtube] No supported JavaScript runtime could be found. Only deno is enabled by default; to "
            "use another runtime add  --js-runtimes RUNTIME[:PATH]  to your command/config. YouTube extraction "
            "without a JS runtime has been deprecated, and some formats may be missing. See  "
            "https://github.com/yt-dlp/yt-dlp/wiki/EJS  for details on installing one\n");
        const QString challenge = QStringLiteral(
            "WARNING: [youtube] dQw4w9WgXcQ: n challenge solving failed: Some formats may be missing. Ensure you have "
            "a supported JavaScript runtime and challenge solver script distribution installed. Review any warnings "
            "presented before this message. For more details, refer to  https://github.com/yt-dlp/yt-dlp/wiki/EJS\n");
        const QString onlyImages =
            QStringLiteral("WARNING: Only images are available for download. use --list-formats to see them\n");
        const QString requested = QStringLiteral("ERROR: [youtube] dQw4w9WgXcQ: Requested format is not available. "
                                                 "Use --list-formats for a list of available formats\n");
        // The end of the message in the next rows. There are no double blanks inside this error,
        // so trimming the line break is enough.
        const QString requestedTold = "Error: " + requested.mid(7).trimmed();
        // The error itself doesn't name the cause; the warning before it does. As no runtime was
        // given, the remedy is to get one, and its text is added below the error.
        QTest::newRow("no runtime: formats missing")
            << 1 << noRuntime + requested << false << requestedTold + "\n\n" + Texts::JsRuntimeNeeded.defaultText
            << JobMessageKind::MissingJsRuntime;
        // The same error as in the row before, but a runtime was there. What failed is yt-dlp's
        // way of using it, so the remedy is an update and the text about the runtime must not
        // appear.
        QTest::newRow("a runtime, challenge not solved")
            << 1 << challenge + requested << true << requestedTold << JobMessageKind::OutdatedYoutubeDl;
        // Here another warning leads to the same remedy: if only still pictures are left although
        // a runtime was given, the real formats weren't found.
        QTest::newRow("a runtime, only the storyboard left")
            << 1 << onlyImages + requested << true << requestedTold << JobMessageKind::OutdatedYoutubeDl;
        // An error that needs no warning beside it: on its own it points to a yt-dlp that is too
        // old for the service.
        QTest::newRow("no video formats")
            << 1 << "ERROR: [youtube] dQw4w9WgXcQ: No video formats found!\n"
            << true << "Error: [youtube] dQw4w9WgXcQ: No video formats found!" << JobMessageKind::OutdatedYoutubeDl;
        QTest::newRow("an app too old for the service")
            << 1
            << "ERROR: [youtube] dQw4w9WgXcQ: The following content is not available on this app.. Watch on the "
               "latest version of YouTube.\n"
            << true
            << "Error: [youtube] dQw4w9WgXcQ: The following content is not available on this app.. Watch on the latest "
               "version of YouTube."
            << JobMessageKind::OutdatedYoutubeDl;
        // Besides the prefix, only the blanks change: the double ones around the link and before
        // the command become single. The wording stays yt-dlp's, including its request to report
        // the issue.
        QTest::newRow("no player response")
            << 1
            << "ERROR: [youtube] dQw4w9WgXcQ: Failed to extract any player response; please report this issue on  "
               "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you "
               "are on the latest version using  yt-dlp -U\n"
            << true
            << "Error: [youtube] dQw4w9WgXcQ: Failed to extract any player response; please report this issue on "
               "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you "
               "are "
               "on the latest version using yt-dlp -U"
            << JobMessageKind::OutdatedYoutubeDl;
        // Compare this with "a runtime given already" further down: that error also names nsig,
        // but there the extraction failed, and the kind is a plain warning. The match needs more
        // than the one word.
        QTest::newRow("nsig code not found")
            << 1 << "ERROR: [youtube] dQw4w9WgXcQ: Unable to extract nsig function code\n"
            << true << "Error: [youtube] dQw4w9WgXcQ: Unable to extract nsig function code"
            << JobMessageKind::OutdatedYoutubeDl;
        // No error, and an answer without a stream: the warnings tell why.
        QTest::newRow("warnings, and only pictures in the answer")
            << 0 << onlyImages + "{\"url\": \"https://i.ytimg.com/sb/dQw4w9WgXcQ/storyboard3_L0/default.jpg\"}" << true
            << "Error: unreadable" << JobMessageKind::OutdatedYoutubeDl;
        // Its error decides: a runtime's absence does not make a video public.
        QTest::newRow("unavailable: nothing helps")
            << 1 << noRuntime + "ERROR: [youtube] dQw4w9WgXcQ: Video unavailable. This content isn't available.\n"
            << false << "Error: [youtube] dQw4w9WgXcQ: Video unavailable. This content isn't available."
            << JobMessageKind::Warning;
        // There is no warning about the runtime in this text. The nsig error, together with the
        // fact that none was given, is enough to offer one.
        QTest::newRow("no runtime given")
            << 1 << nsig << false
            << "Error: [youtube] abc: nsig extraction failed\n\n" + Texts::JsRuntimeNeeded.defaultText
            << JobMessageKind::MissingJsRuntime;
        // The same text, but with a runtime. Offering one again would be pointless, so the error
        // is shown as it is.
        QTest::newRow("a runtime given already")
            << 1 << nsig << true << "Error: [youtube] abc: nsig extraction failed" << JobMessageKind::Warning;
        // Status 429 means too many requests. It has a kind of its own and is not taken for a sign
        // of an old yt-dlp.
        QTest::newRow("too many requests")
            << 1 << "ERROR: [youtube] abc: HTTP Error 429: Too Many Requests" << false
            << "Error: [youtube] abc: HTTP Error 429: Too Many Requests" << JobMessageKind::RateLimited;
        const QString session = QStringLiteral(
            "ERROR: [youtube] dQw4w9WgXcQ: This content isn't available, try again later. The current session has "
            "been rate-limited by YouTube for up to an hour. It is recommended to use `-t sleep` to add a delay "
            "between video requests to avoid exceeding the rate limit. For more information, refer to  "
            "https://github.com/yt-dlp/yt-dlp/wiki/Extractors#this-content-isnt-available-try-again-later\n");
        // The warning about the missing runtime is there and no runtime was given, yet the limit
        // decides: a runtime wouldn't lift it. The advice on the runtime must therefore be missing
        // from the message too.
        QTest::newRow("session rate-limited for up to an hour")
            << 1 << noRuntime + session << false << "Error: " + session.mid(7).simplified()
            << JobMessageKind::SessionLimited;
        // Only the first sentence, without a word about a rate limit, so "try again later" has to
        // be recognised. "This content isn't available" alone isn't enough: the row of the
        // unavailable video has it too and stays a plain warning.
        QTest::newRow("session limited, as older versions said it")
            << 1 << "ERROR: [youtube] dQw4w9WgXcQ: This content isn't available, try again later.\n"
            << true << "Error: [youtube] dQw4w9WgXcQ: This content isn't available, try again later."
            << JobMessageKind::SessionLimited;
    }

    void refusals()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, givenRuntime);
        QFETCH(QString, message);
        QFETCH(JobMessageKind, kind);
        // The third argument tells that nothing was printed, and the fourth is the reason the
        // reading gave. The rows that expect "Error: unreadable" are those where this reason is
        // shown; in the others, yt-dlp's words or a text of the program's own take its place.
        const StepOutcome outcome = DescriptionRefusal(exitCode, said, said.isEmpty(),
                                                       OutsideMessage(QStringLiteral("unreadable")), givenRuntime);
        // Each row must end as a failure, even those with an exit code of 0: without a description
        // the job can't go on.
        QCOMPARE(outcome.status, StepStatus::Failed);
        // A Translator without any language set gives the default texts, which is why the table
        // can use defaultText. Text() joins the error and the advice below it, so both are checked
        // in one comparison.
        QCOMPARE(Translator().Text(outcome), message);
        QCOMPARE(outcome.kind, kind);
    }
};

// Makes the program's main function for this class. The .moc file included after it is needed
// because a class with Q_OBJECT is defined here in a source file and not in a header; without it
// the class would not link.
QUARRIVALE_CORE_TEST_MAIN(VideoDescriptionTest)
#include "tst_video_description.moc"
