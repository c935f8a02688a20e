/*
 * Follows a tagged download through the encoder: values are cleaned, a cover is fetched from a
 * local HTTP server, arguments are built from both, the encoder runs on a small clip, and the
 * finished file is read back for tags, cover, chapters, subtitles and sound. Tests of plain
 * functions (tag values, picture headers, subtitle texts) compare bytes or strings from their
 * tables and run no encoder. The clip and three pictures are made once and shared; the server is
 * new for each row; a running number keeps the files of the rows apart in one temporary folder.
 */
#include "core/base/Files.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/FileTags.h"
#include "core/encoder/OutputProfiles.h"
#include "core/encoder/SubtitleArguments.h"
#include "core/encoder/SubtitleCues.h"
#include "core/job/CoverFetch.h"
#include "CoreTestSupport.h"
#include "MediaSupport.h"
#include "TestHttpServer.h"
#include "TestProfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::Mp3Profile;
using testsupport::NamedProfile;
using testsupport::TestHttpServer;

namespace {

// What the service could send as a title: quotes, marks a shell or FFmpeg's
// metadata file would read, a dash, and far more than a tag keeps.
const QString HostileTitle =
    QStringLiteral("Say \"hi\" \u2014 100% $(id) ; #1 =x\\ 'y'") + QString(10000, QLatin1Char('w'));

// Title, artist, date and comment, in that order. The title holds no control characters and no
// blanks at its ends, so cleaning it comes down to cutting it, and a test can expect its first
// TagLengthLimit characters.
FileTags SampleTags()
{
    return {HostileTitle, QStringLiteral("\u00C4rger & S\u00F6hne"), QStringLiteral("2024-05-06"),
            QStringLiteral("https://www.youtube.com/watch?v=clip01")};
}

} // namespace

// QtTest calls initTestCase first, then for each test its _data slot once, and init, the test and
// cleanup for each row. So a _data slot can use the pictures but not the server, which exists only
// between init and cleanup.
class FileTagsTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // Path of the clip that the encoder tests take as their input; they only read it, so each row
    // starts from the same one.
    QString clip;
    // Whole files in memory, filled by initTestCase. The tables copy them into their rows, so they
    // must be there before the first _data slot runs.
    QByteArray jpeg, png, webp;
    std::unique_ptr<TestHttpServer> server;
    // Counts up and never back. It is raised before use, so a raised number names a folder or file
    // no earlier row has used.
    int folders = 0;

    // The cover fetched from the address into a folder of its own, as a job does.
    CoverPicture FetchCover(const QString &address, bool square, QString *folderUsed = nullptr)
    {
        // Each fetch gets an empty folder, so a test can list it and see exactly what the fetch
        // left behind.
        const QString folder = work.filePath(QStringLiteral("job%1/").arg(++folders));
        QDir().mkpath(folder);
        if (folderUsed)
            *folderUsed = folder;
        // Lives on this stack, as do the variables the handler below captures by reference; all of
        // them stay valid because the wait further down ends before the function does.
        CoverFetch fetch;
        CoverPicture cover;
        bool finished = false;
        // A QVERIFY that fails here leaves the handler only, not FetchCover: finished stays false
        // and the wait runs to its end. A picture that can't be used must still come with a
        // successful outcome and an empty cover, since a missing cover is no failed step.
        connect(&fetch, &CoverFetch::Finished, this, [&](const StepOutcome &outcome, const CoverPicture &fetched) {
            QVERIFY(outcome.Succeeded());
            cover = fetched;
            finished = true;
        });
        // Both headers are handed over so that coverFetch can see one of them arrive at the server
        // and the other held back.
        fetch.Start(address, {{"User-Agent", "Described-Agent"}, {"Cookie", "session=secret"}}, folder, square);
        // The macro runs the event loop until the handler has been called, and on a timeout it
        // does a plain return, which a function with a return value can't contain. The lambda
        // gives it a void function to leave; after a timeout the test is marked failed and an
        // empty cover is returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 60000); }();
        return cover;
    }

    // The test's PNG, declaring 16000x16000 pixels in its header.
    QByteArray HugePng() const
    {
        // A PNG starts with 8 bytes of signature, 4 of chunk length and 4 of chunk name, so the
        // width stands at 16 and the height at 20, each in four bytes, highest first. 0x3E80 is
        // 16000. The length 4 has to be given because the literal begins with zero bytes, at which
        // it would otherwise end.
        QByteArray huge = png;
        const QByteArray side("\0\0\x3E\x80", 4);
        huge.replace(16, 4, side);
        huge.replace(20, 4, side);
        return huge;
    }

    // The lowest byte goes first, and whatever doesn't fit in the given number of bytes is
    // dropped: 2000 is 0x07D0 and becomes D0 07 00 00 in four bytes.
    static QByteArray LittleEndian(quint32 value, int bytes)
    {
        QByteArray encoded;
        for (int i = 0; i < bytes; ++i)
            encoded += char((value >> (8 * i)) & 0xFF);
        return encoded;
    }

    // A WebP file of one chunk, as its header goes, and little else.
    static QByteArray WebpWith(const QByteArray &chunkName, const QByteArray &chunkStart)
    {
        // The content is filled with zeros to the 2000 bytes its size field names, so chunkStart
        // must not be longer than that. With name and size the chunk takes 2008 bytes; the RIFF
        // size then counts these and the word WEBP, 2012, but not its own 8 bytes in front.
        const QByteArray chunk =
            chunkName + LittleEndian(2000, 4) + chunkStart + QByteArray(2000 - chunkStart.size(), '\0');
        return "RIFF" + LittleEndian(quint32(chunk.size() + 4), 4) + "WEBP" + chunk;
    }

    // An extended WebP declaring a 9000x6000 canvas.
    static QByteArray HugeWebp()
    {
        // Four bytes of flags come first, then each side less one in three bytes: 8999 is 0x2327
        // and becomes 27 23 00, 5999 is 0x176F and becomes 6F 17 00.
        return WebpWith("VP8X", QByteArray(4, '\0') + LittleEndian(9000 - 1, 3) + LittleEndian(6000 - 1, 3));
    }

    // A lossless WebP of 64x48: its signature, then both sizes less one in 14 bits each.
    static QByteArray LosslessWebp() { return WebpWith("VP8L", "\x2F" + LittleEndian((64 - 1) | (48 - 1) << 14, 4)); }

    // Needs the server that init made, so it can be called from a test but not from a _data slot.
    // The path must be the one later given to Url.
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        TestHttpServer::Response response;
        response.status = status;
        response.body = body;
        server->Route(path, response);
    }

private slots:
    // A check that fails here makes QtTest skip the tests, so none of them has to ask whether its
    // clip or pictures exist.
    void initTestCase()
    {
        // Checked first, since the clip, the pictures and all output go into this folder.
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        QVERIFY(!testsupport::SmallClip(work.path()).isEmpty());
        // The clip's name is fixed here and not taken from SmallClip, so the check below catches a
        // helper that writes it under another name.
        clip = work.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFileInfo::exists(clip));
        jpeg = testsupport::MakePicture(work.filePath(QStringLiteral("thumb.jpg")), QStringLiteral("1280x720"));
        png = testsupport::MakePicture(work.filePath(QStringLiteral("thumb.png")), QStringLiteral("400x300"));
        // Comes ready made from the source tree, unlike the other two, so the environment variable
        // with the tree's path must be set for the run.
        webp = testsupport::ReadWholeFile(qEnvironmentVariable("QUARRIVALE_SOURCE_DIR")
                                          + QStringLiteral("/tests/data/cover-640x360.webp"));
        QVERIFY(!jpeg.isEmpty() && !png.isEmpty() && !webp.isEmpty());
    }

    // A fresh server has no routes and no requests from the row before, which is why coverFetch
    // may take the first request as its own.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        testsupport::RouteWebThrough(server->ProxyAddress());
        // This variable lists hosts to be reached without the proxy. Left over from the
        // surroundings, it could send requests past the test server.
        qunsetenv("no_proxy");
    }

    // QtTest calls this after a failed row too, so no server outlives the row it was made for.
    void cleanup() { server.reset(); }

    void cleanTagValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << "My Clip"
                               << "My Clip";
        QTest::newRow("marks stay") << "Say \"hi\" 100% $(id) ; #1 =x\\ 'y'"
                                    << "Say \"hi\" 100% $(id) ; #1 =x\\ 'y'";
        // Each character becomes a blank of its own and runs are not joined, so the CR and LF pair
        // gives two blanks and the tab one.
        QTest::newRow("line breaks and tabs become blanks") << "one\r\ntwo\tthree"
                                                            << "one  two three";
        // Bell, escape and delete vanish without a blank in their place. Delete, at 0x7F, lies
        // apart from the other control characters below 0x20, so a test for those alone would miss
        // it.
        QTest::newRow("other control characters go") << QStringLiteral("a\u0007b\u001Bc\u007Fd") << "abcd";
        QTest::newRow("blanks around go") << "  spaced  "
                                          << "spaced";
        // The limit counts QString's UTF-16 units. In the row after this one the emoji needs two
        // of them, the last that fits and the first that doesn't, so a plain cut would keep half a
        // pair; the expected value ends one unit short of the limit instead.
        QTest::newRow("cut at the limit")
            << QString(10000, QLatin1Char('w')) << QString(TagLengthLimit, QLatin1Char('w'));
        // An emoji across the limit is left out whole, never halved.
        QTest::newRow("never half a character")
            << QString(TagLengthLimit - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600 more")
            << QString(TagLengthLimit - 1, QLatin1Char('a'));
    }
    void cleanTagValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, clean);
        QCOMPARE(CleanTagValue(value), clean);
    }

    // The kind is read from the first bytes, never from a name or an address, and an empty
    // extension means that the data is none of the three kinds.
    void pictureReaders()
    {
        QCOMPARE(PictureExtensionFor(jpeg), QStringLiteral("jpg"));
        QCOMPARE(PictureExtensionFor(png), QStringLiteral("png"));
        QCOMPARE(PictureExtensionFor(webp), QStringLiteral("webp"));
        // A playlist is text that names further addresses, so it must not pass for a picture.
        QCOMPARE(PictureExtensionFor("#EXTM3U\nhttp://127.0.0.1/x.ts\n"), QString());
        // WAV files begin with RIFF just as WebP files do, so the four bytes after the size have
        // to decide. The length 16 is given because the size field contains zero bytes.
        QCOMPARE(PictureExtensionFor(QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16)), QString());
        QCOMPARE(PictureExtensionFor(QByteArray()), QString());
    }

    void jpegSize()
    {
        // The pair stands in parentheses because the preprocessor would take the commas inside its
        // braces for further macro arguments.
        QCOMPARE(JpegSize(jpeg), (std::pair<int, int>{1280, 720}));
        // 0x0 is the answer for anything without a readable JPEG size: another kind of picture, a
        // file that ends before its size, or no data.
        QCOMPARE(JpegSize(png), (std::pair<int, int>{0, 0}));
        QCOMPARE(JpegSize(jpeg.left(20)), (std::pair<int, int>{0, 0}));
        QCOMPARE(JpegSize(QByteArray()), (std::pair<int, int>{0, 0}));
    }

    // A picture's size as its header declares it, whatever its kind.
    void pictureSize_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("size");
        QTest::newRow("JPEG") << jpeg << "1280x720";
        QTest::newRow("PNG") << png << "400x300";
        QTest::newRow("WebP") << webp << "640x360";
        QTest::newRow("lossless WebP") << LosslessWebp() << "64x48";
        QTest::newRow("huge PNG") << HugePng() << "16000x16000";
        QTest::newRow("huge extended WebP") << HugeWebp() << "9000x6000";
        // The width takes bytes 16 to 19, so 18 bytes hold only half of it. The reader has to
        // notice that and not read past the end.
        QTest::newRow("cut before its size") << png.left(18) << "0x0";
        // GIF is a picture, but not one of the three kinds the reader knows, so it has no size
        // here.
        QTest::newRow("no picture") << QByteArray("GIF89a") << "0x0";
    }
    void pictureSize()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, size);
        const auto [width, height] = PictureSize(picture);
        QCOMPARE(QStringLiteral("%1x%2").arg(width).arg(height), size);
    }

    // The cover as the job gets it: JPEG, PNG or WebP made a JPEG, square
    // and at most 720×720 for sound; anything wrong gives no cover.
    void coverFetch_data()
    {
        // An empty size in a row means that no cover is expected.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QString>("size");
        // The square's side is the shorter side of the picture, here 720 of 1280x720, so 280
        // pixels go from the left and the right.
        QTest::newRow("JPEG for sound: the centre, 720x720") << jpeg << 200 << true << "720x720";
        // 640x360 gives a square of 360, which stays as it is: 720 is an upper limit and small
        // pictures are not enlarged.
        QTest::newRow("WebP for sound") << webp << 200 << true << "360x360";
        QTest::newRow("PNG for a video: as it is") << png << 200 << false << "400x300";
        QTest::newRow("JPEG for a video") << jpeg << 200 << false << "1280x720";
        // The body is a good JPEG, so only the status can be the reason for refusing it.
        QTest::newRow("not found") << jpeg << 404 << true << "";
        QTest::newRow("not a picture") << QByteArray("<html>no picture</html>").repeated(50) << 200 << true << "";
        // One byte over the limit, the smallest body that has to be refused.
        QTest::newRow("larger than the limit") << QByteArray(CoverSizeLimit + 1, 'x') << 200 << true << "";
        // Small files that declare huge pictures never reach FFmpeg.
        QTest::newRow("PNG of 16000x16000 pixels") << HugePng() << 200 << true << "";
        // Asked for as a video's cover, to show that the limit on pixels holds without the square
        // cut as well.
        QTest::newRow("WebP of 9000x6000 pixels") << HugeWebp() << 200 << false << "";
    }
    void coverFetch()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, square);
        QFETCH(QString, size);
        // The path ends in .jpg for each row, also for PNG, WebP and HTML bodies, so a fetch that
        // trusted the address would take the wrong kind.
        Serve(QStringLiteral("/vi/clip01/maxresdefault.jpg"), body, status);
        QString folder;
        const CoverPicture cover =
            FetchCover(server->Url(QStringLiteral("/vi/clip01/maxresdefault.jpg")), square, &folder);
        if (size.isEmpty()) {
            QVERIFY(cover.IsEmpty());
            // An empty CoverPicture alone isn't enough: a cover.jpg left in the folder would be a
            // picture the job was told it doesn't have.
            QCOMPARE(testsupport::FilesIn(folder).filter(QStringLiteral("cover.jpg")), QStringList());
        } else {
            QCOMPARE(QStringLiteral("%1x%2").arg(cover.width).arg(cover.height), size);
            // The size reported must be that of the file written, so it is read again from the
            // file's own header.
            QCOMPARE(JpegSize(testsupport::ReadWholeFile(cover.path)),
                     (std::pair<int, int>{cover.width, cover.height}));
            // The whole list is compared, so the downloaded original has to be gone by the time
            // the fetch reports its end.
            QCOMPARE(testsupport::FilesIn(folder), (QStringList{"cover.ffmetadata", "cover.jpg"}));
        }
        // The description's headers, but never its sign-in.
        const QByteArray request = server->Requests().value(0);
        // Checked for rows without a cover too. If no request came at all, value(0) gives empty
        // bytes and this check fails, so the one for the cookie can't pass for want of a request.
        QVERIFY2(request.contains("User-Agent: Described-Agent"), request.constData());
        QVERIFY2(!request.contains("Cookie"), request.constData());
    }

    void coverFromNoWebAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("a file") << "file:///etc/passwd";
        QTest::newRow("FTP") << "ftp://127.0.0.1/cover.jpg";
        QTest::newRow("nothing") << "";
    }
    void coverFromNoWebAddress()
    {
        QFETCH(QString, address);
        // FetchCover also demands a successful outcome, so an address that is refused has to end
        // the fetch in the normal way, with Finished and no cover.
        QVERIFY(FetchCover(address, true).IsEmpty());
    }

    // FFmpeg writes the tags and the cover in the conversion itself; ffprobe
    // reads them back. Formats without room for a cover get the tags alone;
    // those without tags (raw MPEG, 3GP) are made as before.
    void tagsInTheSavedFile_data()
    {
        QTest::addColumn<QString>("profile");
        // Empty means that no cover is fetched or offered to the encoder, "webp" picks that
        // picture, and any other value the JPEG.
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("tagged");
        // The size expected in the saved file; empty demands that there is no picture in it, "any"
        // that there is one of whatever size.
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("ffmpegOnly"); // FFmpeg's own work alone, not ours
        QTest::newRow("MP3, JPEG cover") << Mp3Profile().label << "jpeg" << true << "720x720" << false;
        QTest::newRow("MP3, WebP cover") << Mp3Profile().label << "webp" << true << "360x360" << false;
        QTest::newRow("MP3 without a cover") << Mp3Profile().label << "" << true << "" << false;
        QTest::newRow("Ogg Vorbis, JPEG cover") << "Vorbis Audio (OGG)"
                                                << "jpeg" << true << "720x720" << false;
        QTest::newRow("MP4, JPEG cover") << "H.264 Web HD Video (MP4)"
                                         << "jpeg" << true << "1280x720" << false;
        QTest::newRow("MKV, WebP cover") << "Matroska Video (MKV)"
                                         << "webp" << true << "640x360" << false;
        // The row still offers a JPEG cover, as do the others without a place for one: building
        // the arguments has to leave it out, and the encoder must not fail over it.
        QTest::newRow("WMA: tags alone") << "Windows Media Audio (WMA)"
                                         << "jpeg" << true << "" << false;
        QTest::newRow("MP4 whose options refuse a picture: tags alone") << "Android (MP4) (240x320)"
                                                                        << "jpeg" << true << "" << false;
        QTest::newRow("WAV: tags alone") << "Wave Audio (WAV)"
                                         << "jpeg" << true << "" << false;
        QTest::newRow("AAC: ID3 tags alone") << "Advanced Audio Coding (AAC)"
                                             << "jpeg" << true << "" << false;
        QTest::newRow("WebM: tags alone") << "WebM SD Video (WEBM)"
                                          << "jpeg" << true << "" << false;
        QTest::newRow("DVD: no tags") << "DVD Video MPEG (PAL)"
                                      << "jpeg" << false << "" << false;
        QTest::newRow("3GP: no tags") << "Cell Phone (H.264 3GP)"
                                      << "jpeg" << false << "" << false;
        // Every profile that takes a cover makes its file with one.
        for (const OutputProfile &profile : OutputProfiles()) {
            // Taken from the profiles themselves, so a new profile with a cover is tested without
            // a row written for it. The size is left open as it differs between sound and video.
            if (profile.cover != CoverStyle::None)
                QTest::addRow("cover in %s", qPrintable(profile.label))
                    << profile.label << "jpeg" << true << "any" << true;
        }
    }
    void tagsInTheSavedFile()
    {
        QFETCH(QString, profile);
        QFETCH(QString, picture);
        QFETCH(bool, tagged);
        QFETCH(QString, cover);
        QFETCH(bool, ffmpegOnly);
        if (ffmpegOnly)
            QUARRIVALE_SKIP_FFMPEG_ONLY_ROW();
        const OutputProfile &chosen = NamedProfile(profile);
        FileTagging tagging{true, SampleTags(), {}};
        if (!picture.isEmpty()) {
            Serve(QStringLiteral("/cover"), picture == QLatin1String("webp") ? webp : jpeg);
            tagging.cover = FetchCover(server->Url(QStringLiteral("/cover")), chosen.IsAudio());
            // Without this check a failed fetch would look like a format that takes no cover, and
            // rows that expect none would pass for the wrong reason.
            QVERIFY(!tagging.cover.IsEmpty());
        }
        // For a row with a cover, this is the number FetchCover has just taken, so its output
        // shares no name with that of another such row.
        const QString output = work.filePath(QStringLiteral("tagged%1.").arg(folders) + chosen.extension);
        const QStringList arguments =
            EncoderArgumentsFor(chosen, 0, QList<EncoderInput>{{clip, false, {}}}, output, {}, &tagging);
        const testsupport::ToolRun made = testsupport::RunTool(GetEncoderProgram(), arguments);
        // Only the end of the encoder's messages is shown, as FFmpeg gives the reason for stopping
        // last.
        QVERIFY2(made.Succeeded(), made.errors.right(1500).constData());

        const QMap<QString, QString> tags = testsupport::MediaTags(output);
        if (tagged) {
            // The tag must come back cut at the limit with its quotes, backslash and other marks
            // unchanged, which shows that none of them was read as syntax on the way.
            QCOMPARE(tags.value(QStringLiteral("title")), HostileTitle.left(TagLengthLimit));
            QCOMPARE(tags.value(QStringLiteral("artist")), SampleTags().artist);
            QCOMPARE(tags.value(QStringLiteral("date")), SampleTags().date);
            QCOMPARE(tags.value(QStringLiteral("comment")), SampleTags().comment);
        } else {
            QVERIFY(!tags.contains(QStringLiteral("title")));
        }
        // The downloaded stream's own tags stay out (MP4 and 3GP name their own brand).
        if (chosen.extension != QLatin1String("mp4") && chosen.extension != QLatin1String("3gp"))
            QVERIFY(!tags.contains(QStringLiteral("major_brand")));
        if (cover == QLatin1String("any"))
            QVERIFY(!testsupport::CoverSize(output).isEmpty());
        else
            QCOMPARE(testsupport::CoverSize(output), cover);
        // The sound is all there, with or without the picture.
        QVERIFY(testsupport::StreamKinds(output).contains(QStringLiteral("audio")));
        // The cover is a stream of a single frame. A conversion that ended with its shortest
        // stream would leave far less than this.
        QVERIFY(testsupport::MediaSeconds(output) > 2.5);
    }

    // The video's chapters go into every format that keeps them, with their
    // titles (special characters of FFmpeg's metadata file among them), the
    // cover beside them; formats without chapters are made as before.
    void chaptersInTheSavedFile_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("withCover");
        QTest::addColumn<bool>("kept");
        QTest::newRow("MP3, with its cover") << Mp3Profile().label << true << true;
        QTest::newRow("Ogg Vorbis, with its cover") << "Vorbis Audio (OGG)" << true << true;
        QTest::newRow("MP4, with its cover") << "H.264 Web HD Video (MP4)" << true << true;
        QTest::newRow("MKV, with its cover") << "Matroska Video (MKV)" << true << true;
        QTest::newRow("WebM") << "WebM SD Video (WEBM)" << false << true;
        QTest::newRow("WAV keeps none") << "Wave Audio (WAV)" << false << false;
    }
    void chaptersInTheSavedFile()
    {
        QFETCH(QString, profile);
        QFETCH(bool, withCover);
        QFETCH(bool, kept);
        const OutputProfile &chosen = NamedProfile(profile);
        // Start, end and title, with times in seconds. The second title has the equals sign,
        // semicolon, hash and backslash that FFmpeg's metadata file gives a meaning of their own,
        // so they survive only if they are escaped when written.
        const QList<VideoChapter> chapters{{0, 1, QStringLiteral("Intro")},
                                           {1, 2, QStringLiteral("A=B; #1 \\ half")},
                                           {2, 3, QStringLiteral("\u00DCbung und Schluss")}};
        const QString metadata = work.filePath(QStringLiteral("chapters%1.ffmetadata").arg(++folders));
        // The file has to be written before the encoder runs, and from the same list that goes
        // into the tagging below, as that carries both the chapters and this path.
        testsupport::WriteWholeFile(metadata, ChaptersMetadata(chapters));
        FileTagging tagging{true, SampleTags(), {}, chapters, metadata};
        if (withCover) {
            Serve(QStringLiteral("/cover"), jpeg);
            tagging.cover = FetchCover(server->Url(QStringLiteral("/cover")), chosen.IsAudio());
            QVERIFY(!tagging.cover.IsEmpty());
        }
        // FetchCover raises the number in between, so with a cover the output's number is one
        // above that of the metadata file; without a cover they are equal and only the extensions
        // differ.
        const QString output = work.filePath(QStringLiteral("chapters%1.").arg(folders) + chosen.extension);
        const testsupport::ToolRun made = testsupport::RunTool(
            GetEncoderProgram(),
            EncoderArgumentsFor(chosen, 0, QList<EncoderInput>{{clip, false, {}}}, output, {}, &tagging));
        QVERIFY2(made.Succeeded(), made.errors.right(1500).constData());

        const QStringList written = testsupport::MediaChapters(output);
        // For a format without chapters it is enough that the encoder succeeded and that none are
        // found.
        if (!kept) {
            QCOMPARE(written, QStringList());
            return;
        }
        QCOMPARE(written,
                 (QStringList{"0 " + chapters[0].title, "1000 " + chapters[1].title, "2000 " + chapters[2].title}));
        if (withCover)
            QVERIFY(!testsupport::CoverSize(output).isEmpty());
        QVERIFY(testsupport::MediaSeconds(output) > 2.5);
    }

    // Subtitles go into the file as text tracks with their language where
    // its format takes them, its streams, chapters and cover kept; else
    // beside it as SubRip files.
    void subtitlesInTheSavedFile_data()
    {
        QTest::addColumn<QString>("profile");
        // Empty marks a format that takes no subtitles, which sends the test down the way of
        // separate files.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("titles"); // as players show them; MP4 names an untitled track's handler
        // German is "deu" in MP4 and "ger" in Matroska and WebM, the two codes ISO 639-2 has for
        // it. From en-GB only the language is left as "eng"; the region survives in the title
        // alone.
        QTest::newRow("MP4") << "H.264 Web HD Video (MP4)"
                             << "mov_text" << QStringList{"deu", "eng"}
                             << QStringList{"SubtitleHandler", "en-GB (translated)"};
        QTest::newRow("MKV") << "Matroska Video (MKV)"
                             << "subrip" << QStringList{"ger", "eng"} << QStringList{"", "en-GB (translated)"};
        QTest::newRow("WebM") << "WebM SD Video (WEBM)"
                              << "webvtt" << QStringList{"ger", "eng"} << QStringList{"", "en-GB (translated)"};
        QTest::newRow("MP3: beside it") << Mp3Profile().label << "" << QStringList() << QStringList();
    }
    void subtitlesInTheSavedFile()
    {
        QFETCH(QString, profile);
        QFETCH(QString, codec);
        QFETCH(QStringList, languages);
        QFETCH(QStringList, titles);
        const OutputProfile &chosen = NamedProfile(profile);
        // The test chooses its way by the table's column, so the column must first agree with what
        // the program says about the profile.
        QCOMPARE(EmbeddedSubtitleCodec(chosen).isEmpty(), codec.isEmpty());
        const QString folder = work.filePath(QStringLiteral("subtitles%1/").arg(++folders));
        QDir().mkpath(folder);
        // One WebVTT and one SubRip file, so both kinds are read for each format. Their order is
        // the order of the tracks expected later.
        const QList<SubtitleFile> subtitles{{folder + QStringLiteral("subtitles-0.vtt"), QStringLiteral("de"), {}},
                                            {folder + QStringLiteral("subtitles-1.srt"), QStringLiteral("en-GB"),
                                             QStringLiteral("en-GB (translated)")}};
        testsupport::WriteWholeFile(subtitles[0].path,
                                    "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHallo\n\n"
                                    "00:00:01.000 --> 00:00:02.500\nWelt\n");
        testsupport::WriteWholeFile(subtitles[1].path, "1\n00:00:00,500 --> 00:00:02,000\nHello\n");
        const QString metadata = folder + QStringLiteral("chapters.ffmetadata");
        const QList<VideoChapter> chapters{{0, 1.5, QStringLiteral("One")}, {1.5, 3, QStringLiteral("Two")}};
        testsupport::WriteWholeFile(metadata, ChaptersMetadata(chapters));
        FileTagging tagging{true, SampleTags(), {}, chapters, metadata};
        // Subtitles need a second run: this file is made first, with tags and chapters but without
        // subtitles, and the result of the second run is compared with it.
        const QString converted = folder + QStringLiteral("converted.") + chosen.extension;
        const testsupport::ToolRun made = testsupport::RunTool(
            GetEncoderProgram(),
            EncoderArgumentsFor(chosen, 0, QList<EncoderInput>{{clip, false, {}}}, converted, {}, &tagging));
        QVERIFY2(made.Succeeded(), made.errors.right(1500).constData());

        if (codec.isEmpty()) {
            // The file's extension gives way to the language and srt, so converted.mp3 leads to
            // converted.de.srt in the same folder.
            const QString beside = SubRipPathBeside(converted, QStringLiteral("de"));
            QCOMPARE(beside, folder + QStringLiteral("converted.de.srt"));
            QVERIFY(testsupport::RunTool(GetEncoderProgram(), SubRipArguments(subtitles[0].path, beside)).Succeeded());
            QCOMPARE(testsupport::ReadWholeFile(beside),
                     QByteArray("1\n00:00:00,000 --> 00:00:01,000\nHallo\n\n"
                                "2\n00:00:01,000 --> 00:00:02,500\nWelt\n\n"));
            // Of a part, the cues cut to it, counted from its start.
            const QString cut = folder + QStringLiteral("subtitles-0.part.vtt");
            // The part from 0.5 to 2 seconds: Hallo, shown from 0 to 1, is clipped to 0.5 to 1 and
            // moves to 0 to 0.5; Welt, from 1 to 2.5, is clipped to 1 to 2 and moves to 0.5 to
            // 1.5.
            testsupport::WriteWholeFile(cut,
                                        SubtitlesOfPart(testsupport::ReadWholeFile(subtitles[0].path), true, {0.5, 2}));
            // Writes to the same path as before, so the comparison below also shows that an
            // existing file is replaced.
            QVERIFY(testsupport::RunTool(GetEncoderProgram(), SubRipArguments(cut, beside)).Succeeded());
            QCOMPARE(testsupport::ReadWholeFile(beside),
                     QByteArray("1\n00:00:00,000 --> 00:00:00,500\nHallo\n\n"
                                "2\n00:00:00,500 --> 00:00:01,500\nWelt\n\n"));
            return;
        }
        const QString output = folder + QStringLiteral("subtitled.") + chosen.extension;
        // The output has a name of its own because FFmpeg can't write to the file it is reading.
        const testsupport::ToolRun embedded =
            testsupport::RunTool(GetEncoderProgram(), SubtitleEmbeddingArguments(chosen, converted, subtitles, output));
        QVERIFY2(embedded.Succeeded(), embedded.errors.right(1500).constData());
        QCOMPARE(testsupport::SubtitleStreams(output),
                 (QStringList{codec + u',' + languages[0], codec + u',' + languages[1]}));
        QCOMPARE(testsupport::SubtitleTitles(output), titles);
        // The picture and the sound stay.
        QCOMPARE(testsupport::StreamKinds(output), testsupport::StreamKinds(converted));
        // The chapters and tags come from the first run, so finding them here shows that the
        // second one carried them over. The start at 1.5 seconds is read back as 1500.
        QCOMPARE(testsupport::MediaChapters(output), (QStringList{"0 One", "1500 Two"}));
        QCOMPARE(testsupport::MediaTags(output).value(QStringLiteral("artist")), SampleTags().artist);
    }

    // A part's subtitles: the cues that overlap it, a cue already on screen
    // at its start and one still on screen at its end too, clipped to it and
    // counted from its start; all else as it was.
    void subtitlesOfAPart_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("webVtt");
        QTest::addColumn<double>("from"); // negative: open
        QTest::addColumn<double>("to");
        QTest::addColumn<QByteArray>("cut");
        // With the part from 5 to 11, the first cue is clipped to 5 to 8 and becomes 0 to 3; the
        // second is clipped to 9 to 11 and becomes 4 to 6, with its settings behind the times
        // kept; the third begins after 11 and goes.
        QTest::newRow("WebVTT: cues across both ends")
            << QByteArray("WEBVTT\n\n00:00:02.400 --> 00:00:08.000\nOn screen at the start\n\n"
                          "00:00:09.000 --> 00:00:12.000 align:start position:0%\nAcross the end\n\n"
                          "00:00:14.000 --> 00:00:16.000\nAfter the part\n")
            << true << 5.0 << 11.0
            << QByteArray("WEBVTT\n\n00:00:00.000 --> 00:00:03.000\nOn screen at the start\n\n"
                          "00:00:04.000 --> 00:00:06.000 align:start position:0%\nAcross the end\n");
        // Line ends come out as plain LF. The first cue, 1 to 3.5, is clipped at 2 and becomes 0
        // to 1.5; the second moves from 4 to 2 with both its lines.
        QTest::newRow("SubRip with CRLF, open end")
            << QByteArray("1\r\n00:00:01,000 --> 00:00:03,500\r\nEins\r\n\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\n"
                          "Zwei\r\nzwei Zeilen\r\n")
            << false << 2.0 << -1.0
            << QByteArray(
                   "1\n00:00:00,000 --> 00:00:01,500\nEins\n\n2\n00:00:02,000 --> 00:00:03,000\nZwei\nzwei Zeilen\n");
        // An open start counts as 0, so the times don't move and only the end is clipped, from 4
        // to 2.5.
        QTest::newRow("open start") << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:04.000\nA\n") << true << -1.0 << 2.5
                                    << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nA\n");
        // A cue that ends exactly where the part begins doesn't overlap it. With both cues gone
        // the header remains, which is still a WebVTT file.
        QTest::newRow("ending as the part starts")
            << QByteArray("WEBVTT\n\n00:00:00.000 --> 00:00:02.000\nGone\n\n00:00:01.000 --> 00:00:03.000\nGone too\n")
            << true << 3.0 << -1.0 << QByteArray("WEBVTT\n");
        // Times may leave out the hours: 01:02.500 is 62.5 seconds, which becomes 0.5 in a part
        // from 62. They are written back with hours, while header, note and cue name stay as they
        // were.
        QTest::newRow("header, note, cue name, minutes only")
            << QByteArray("WEBVTT - Kind: captions\nLanguage: en\n\nNOTE made for the test\n\ncue-1\n"
                          "01:02.500 --> 01:04.000\nText\n")
            << true << 62.0 << 63.0
            << QByteArray("WEBVTT - Kind: captions\nLanguage: en\n\nNOTE made for the test\n\ncue-1\n"
                          "00:00:00.500 --> 00:00:01.000\nText\n");
        // The cue runs from 3600 to 3610 seconds, so a part from 3605 keeps its last 5.
        QTest::newRow("hours") << QByteArray("1\n01:00:00,000 --> 01:00:10,000\nLate\n") << false << 3605.0 << 3700.0
                               << QByteArray("1\n00:00:00,000 --> 00:00:05,000\nLate\n");
        // A cue whose times can't be read is dropped with its text, and the cues after it are
        // still cut as usual.
        QTest::newRow("a timing that is none")
            << QByteArray("WEBVTT\n\nsoon --> later\nX\n\n00:00:01.000 --> 00:00:02.000\nY\n") << true << 0.5 << -1.0
            << QByteArray("WEBVTT\n\n00:00:00.500 --> 00:00:01.500\nY\n");
    }
    void subtitlesOfAPart()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, webVtt);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QByteArray, cut);
        QCOMPARE(SubtitlesOfPart(text, webVtt, {from, to}), cut);
    }

    // A fetched file that is no subtitles of its kind (a web page, nothing)
    // is told apart from one FFmpeg reads.
    void readableSubtitles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("webVtt");
        QTest::addColumn<bool>("readable");
        QTest::newRow("WebVTT") << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nA\n") << true << true;
        // The header alone is enough: a video without speech may have a track without cues.
        QTest::newRow("WebVTT without cues") << QByteArray("WEBVTT\n") << true << true;
        // A byte order mark may stand before the header, and text may follow it after a blank.
        QTest::newRow("WebVTT with BOM and header")
            << QByteArray("\xEF\xBB\xBFWEBVTT Kind: captions\r\n") << true << true;
        QTest::newRow("a web page as WebVTT") << QByteArray("<!DOCTYPE html><html>") << true << false;
        // The header must end as a word, so comparing the first six letters is not enough.
        QTest::newRow("a longer word") << QByteArray("WEBVTTX\n") << true << false;
        QTest::newRow("nothing") << QByteArray() << true << false;
        QTest::newRow("SubRip") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n") << false << true;
        // The arrow alone doesn't make it SubRip, as a page's text may contain one; this page has
        // no times around it.
        QTest::newRow("a web page as SubRip") << QByteArray("<html>a --> b</html>") << false << false;
    }
    void readableSubtitles()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, webVtt);
        QFETCH(bool, readable);
        QCOMPARE(ReadableSubtitles(text, webVtt), readable);
    }
};

// The class has its Q_OBJECT in a .cpp file, so the include after this line has to bring in what
// moc generates for it; without that the program doesn't link.
QUARRIVALE_CORE_TEST_MAIN(FileTagsTest)
#include "tst_file_tags.moc"
