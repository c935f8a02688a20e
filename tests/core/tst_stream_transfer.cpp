#include "core/base/ProgressPercent.h"
#include "core/job/JobControl.h"
#include "core/job/VideoLink.h"
#include "core/net/HttpRequest.h"
#include "core/net/PlaylistHostCheck.h"
#include "core/net/StreamTransfer.h"
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>
#include <utility>

using testsupport::TestHttpServer;

namespace {

// How a transfer ended, as its outcome tells it apart.
enum class Ended { Complete, Stopped, Failed, Refused, FileError };
constexpr Ended Complete = Ended::Complete;
constexpr Ended Stopped = Ended::Stopped;
constexpr Ended Failed = Ended::Failed;
constexpr Ended Refused = Ended::Refused;

Ended EndOf(const StepOutcome &outcome)
{
    if (outcome.status != StepStatus::Failed)
        return outcome.Succeeded() ? Complete : Stopped;
    if (outcome.kind == JobMessageKind::Error)
        return Ended::FileError;
    return outcome.sentence && outcome.reason.text.key == Texts::CannotDownload.key ? Failed : Refused;
}

} // namespace

namespace QTest {
template <>
char *toString(const Ended &ended)
{
    static const char *const names[] = {"Complete", "Stopped", "Failed", "Refused", "FileError"};
    return qstrdup(names[static_cast<int>(ended)]);
}
} // namespace QTest

class StreamTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    testsupport::RecordedProgress progress;
    JobControl job;
    QTemporaryDir folder;
    QString target;

    Ended Download(const QString &address, QString *failure = nullptr)
    {
        const StepOutcome outcome = testsupport::DownloadFile(address, target, progress, job);
        if (failure)
            *failure = outcome.reason.InEnglish();
        return EndOf(outcome);
    }

    // A header's value in a request head; empty when it is not there.
    static QByteArray HeaderValue(const QByteArray &head, const QByteArray &name)
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    QByteArray Saved() const { return testsupport::ReadWholeFile(target); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Stand for the 30 seconds without a byte that end a request, and
        // for the second that is the unit of the pauses between tries.
        StallLimitMs() = 3000;
        RetryPauseUnitMs() = 20;
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        progress = testsupport::RecordedProgress();
        target = folder.filePath(QStringLiteral("Some Title.flv"));
        QFile::remove(target);
        job = JobControl();
    }
    void cleanup() { server.reset(); }

    // A stream arrives whole, byte for byte, in one read or many, with its
    // length announced or not; the bar ends full where a length was
    // announced and stays empty where none was. The label last refreshed
    // where the reads of 2050 bytes last made it refresh (below).
    void arrivesWhole_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("pieces"); // none: as the server writes it
        QTest::addColumn<int>("pauseMs");          // between the pieces
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QString>("addressEnd"); // after the address youtube-dl printed
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("an empty body") << qint64(0) << QList<qint64>() << 0 << true << false << "" << 0 << 0 << "0%";
        // youtube-dl's line break stays on the address it printed.
        QTest::newRow("4000 bytes in two reads, a line break after the address")
            << qint64(4000) << QList<qint64>{2050, 1950} << 150 << true << false << "\r\n"
            << 4000 << 4000 << "100%";
        QTest::newRow("several mebibytes") << qint64(12 * 1024 * 1024 + 77) << QList<qint64>() << 0 << true << false
                                           << "" << 12582989 << 12582989 << "99% [ 11.89 MB / 12 MB ]";
        QTest::newRow("without Content-Length the bar stays")
            << qint64(8000) << QList<qint64>() << 0 << false << false << "" << 0 << 0 << "0%";
        QTest::newRow("chunked") << qint64(300000) << QList<qint64>() << 0 << false << true << "" << 0 << 0 << "0%";
    }
    void arrivesWhole()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, pieces);
        QFETCH(int, pauseMs);
        QFETCH(bool, lengthAnnounced);
        QFETCH(bool, chunked);
        QFETCH(QString, addressEnd);
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(QString, text);
        TestHttpServer::Response stream;
        stream.generatedSize = size;
        stream.pieces.assign(pieces.begin(), pieces.end());
        stream.pauseBetweenPiecesMs = pauseMs;
        stream.sendContentLength = lengthAnnounced;
        stream.chunked = chunked;
        server->Route(QStringLiteral("/v"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/v")) + addressEnd), Complete);
        QVERIFY(QFile::exists(target));
        const QByteArray saved = Saved();
        QCOMPARE(saved.size(), size);
        for (qsizetype i = 0; i < saved.size(); ++i) {
            if (saved[i] != TestHttpServer::GeneratedByte(i))
                QFAIL(qPrintable(QStringLiteral("a wrong byte at %1").arg(i)));
        }
        QCOMPARE(progress.maximum, maximum);
        QCOMPARE(progress.position, position);
        QCOMPARE(progress.Text(), text);
    }

    // Beyond 2 GiB the bar counts in larger units; the label shows the
    // percentage and both sizes as for any other stream.
    void hugeStreamsShowTheirProgress_data()
    {
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<QString>("lengthText");
        QTest::newRow("3 GiB") << QByteArray("3221225472") << "3 GB";
        QTest::newRow("5 GiB") << QByteArray("5368709120") << "5 GB";
        QTest::newRow("2^63 - 1 bytes") << QByteArray("9223372036854775807") << "8589934592 GB";
    }
    void hugeStreamsShowTheirProgress()
    {
        QFETCH(QByteArray, announced);
        QFETCH(QString, lengthText);
        TestHttpServer::Response stream;
        stream.generatedSize = 400000;
        stream.contentLengthOverride = announced;
        server->Route(QStringLiteral("/h"), stream);
        // Far less arrives than was announced, which makes it a failed transfer.
        QCOMPARE(Download(server->Url(QStringLiteral("/h"))), Failed);
        const qint64 length = announced.toLongLong();
        QVERIFY(progress.maximum > 0);
        QVERIFY(progress.maximum <= std::numeric_limits<int>::max()
                && progress.maximum > std::numeric_limits<int>::max() / 2);
        // The position stands in the same units as the maximum.
        QVERIFY(qAbs(progress.position - 400000.0 * progress.maximum / length) <= 1.0);
        QCOMPARE(progress.texts.value(0), QStringLiteral("0% [ 160.16 KB / %1 ]").arg(lengthText));
    }

    // The network fails in each way a server can make it fail: the stream
    // still arrives whole, byte for byte, or the transfer ends with the
    // status told and nothing left; the requests are the ones expected.
    void survivesTheNetwork_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<Ended>("outcome");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("ranges");
        const QStringList none;
        QTest::newRow("dropped once") << "drop 100000" << Complete << "" << QStringList{"", "bytes=100000-"};
        QTest::newRow("dropped twice") << "drop 100000 200000" << Complete << ""
                                       << QStringList{"", "bytes=100000-", "bytes=200000-"};
        // Each drop brings new bytes: the count of tries starts again every time.
        QTest::newRow("dropped twelve times")
            << "drop 20000 40000 60000 80000 100000 120000 140000 160000 180000 200000 220000 240000" << Complete << ""
            << [] {
                   QStringList ranges{""};
                   for (int at = 20000; at <= 240000; at += 20000)
                       ranges << QStringLiteral("bytes=%1-").arg(at);
                   return ranges;
               }();
        QTest::newRow("stalled, then going on") << "stall 150000" << Complete << "" << QStringList{"", "bytes=150000-"};
        QTest::newRow("ranges ignored: from zero")
            << "ignore-ranges drop 100000" << Complete << "" << QStringList{"", "bytes=100000-"};
        QTest::newRow("a wrong start: from zero")
            << "wrong-start drop 100000" << Complete << "" << QStringList{"", "bytes=100000-", ""};
        QTest::newRow("429, then the stream") << "429" << Complete << "" << QStringList{"", ""};
        QTest::newRow("503 every time") << "503" << Refused
                                        << "The video service could not send the stream (HTTP 503). Try again later."
                                        << QStringList(10, QString());
        QTest::newRow("403") << "403" << Refused
                             << "The video service refused the stream (HTTP 403). youtube-dl may be out of date."
                             << QStringList{""};
        QTest::newRow("404") << "404" << Refused
                             << "The video service no longer has the stream (HTTP 404). youtube-dl may be out of date."
                             << QStringList{""};
        QTest::newRow("410") << "410" << Refused
                             << "The video service no longer has the stream (HTTP 410). youtube-dl may be out of date."
                             << QStringList{""};
    }
    void survivesTheNetwork()
    {
        QFETCH(QString, failure);
        QFETCH(Ended, outcome);
        QFETCH(QString, told);
        QFETCH(QStringList, ranges);
        const QStringList words = failure.split(u' ');
        TestHttpServer::Response stream;
        stream.generatedSize = 300000;
        stream.ranges = !words.contains(QLatin1String("ignore-ranges"));
        stream.wrongRangeStartBy = words.contains(QLatin1String("wrong-start")) ? 10 : 0;
        for (qsizetype i = words.indexOf(QLatin1String("drop")) + 1; i > 0 && i < words.size(); ++i)
            stream.dropAt << words[i].toLongLong();
        if (words.first() == QLatin1String("stall")) {
            stream.stallAt << words[1].toLongLong();
            stream.stallMs = 60000;
        }
        const int status = words.first().toInt();
        if (status == 429) {
            stream.firstStatuses = {429};
            stream.firstHeaders = {"Retry-After: 1"};
        } else if (status >= 400) {
            stream.firstStatuses = QList<int>(status == 503 ? 20 : 1, status);
            stream.firstBody = "<html><body>Error " + QByteArray::number(status) + "</body></html>";
            stream.ranges = status == 503;
        }
        server->Route(QStringLiteral("/s"), stream);
        QString failureText;
        QCOMPARE(Download(server->Url(QStringLiteral("/s")), &failureText), outcome);
        QCOMPARE(failureText, told);
        // Qt sends a request once more by itself when the connection it chose
        // ends before any answer, also one whose reply we had already given
        // up (its bytes go nowhere): a repeat of an earlier request is not a
        // try of ours (where the server answered with a status, every request
        // is). A request from zero is ours when the bar went back, as it does
        // when the transfer starts again from zero; else only when it follows
        // an identical one (seen under load: the first request repeated by Qt
        // after the second).
        bool barWentBack = false;
        double reached = 0;
        for (double filled : progress.filled) {
            barWentBack = barWentBack || (filled >= 0 && filled < reached);
            reached = std::max(reached, filled);
        }
        QStringList asked;
        QList<QByteArray> previous;
        for (const QByteArray &request : server->RequestsFor(QStringLiteral("/s"))) {
            const qsizetype at = request.indexOf("Range: ");
            const QString range =
                at < 0 ? QString() : QString::fromLatin1(request.mid(at + 7, request.indexOf('\r', at) - at - 7));
            const bool repeat =
                previous.contains(request) && (at >= 0 || !barWentBack || previous.constLast() == request);
            if (!repeat || status != 0)
                asked << range;
            previous << request;
        }
        // Qt's own repeat of a request already given up can meet a one-time
        // drop of the server first, and the transfer then never sees it: with
        // drops, the requests may leave out some of the expected ones (seen
        // under load, in the middle as at the end), but never ask for
        // anything else, nor out of order.
        const auto leftOutOnly = [&] {
            qsizetype next = 0;
            for (const QString &range : asked) {
                next = ranges.indexOf(range, next);
                if (next < 0)
                    return false;
                ++next;
            }
            return true;
        };
        const bool dropsUsedElsewhere =
            !stream.dropAt.isEmpty() && asked.size() >= 2 && asked.size() < ranges.size() && leftOutOnly();
        QVERIFY2(asked == ranges || dropsUsedElsewhere, qPrintable(asked.join(u',')));
        if (outcome != Complete) {
            QVERIFY(!QFile::exists(target));
            return;
        }
        const QByteArray saved = Saved();
        QCOMPARE(saved.size(), 300000);
        for (qsizetype i = 0; i < saved.size(); ++i) {
            if (saved[i] != TestHttpServer::GeneratedByte(i))
                QFAIL(qPrintable(QStringLiteral("a wrong byte at %1").arg(i)));
        }
        QCOMPARE(progress.position, progress.maximum);
    }

    // youtube-dl's estimate of the size gives way to the length the server
    // announces: the bar's range is the real length, and it ends full.
    void estimateGivesWayToTheAnnouncedLength_data()
    {
        QTest::addColumn<qint64>("estimate");
        QTest::newRow("a little high") << qint64(3840000);
        QTest::newRow("half the size") << qint64(1853996);
        QTest::newRow("right") << qint64(3707992);
    }
    void estimateGivesWayToTheAnnouncedLength()
    {
        QFETCH(qint64, estimate);
        TestHttpServer::Response stream;
        stream.generatedSize = 3707992;
        server->Route(QStringLiteral("/e"), stream);
        QCOMPARE(
            EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/e")), target, progress, job, 0, {}, estimate)),
            Complete);
        QCOMPARE(progress.maxima, QList<int>{3707992});
        QCOMPARE(progress.position, 3707992);
    }

    // A resume asks for the rest of the same version (If-Range with its
    // validator); a tail of another version, told by another total, is never
    // joined to our head: the stream starts again from zero.
    void resumesOnlyTheSameVersion_data()
    {
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<qint64>("sizeAfterDrop");
        QTest::addColumn<QByteArray>("ifRange");
        QTest::addColumn<QStringList>("ranges");
        const QStringList resumed{"", "bytes=50000-"};
        const QByteArray date = "Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT";
        QTest::newRow("strong ETag") << QList<QByteArray>{"ETag: \"v1\"", date} << qint64(-1) << QByteArray("\"v1\"")
                                     << resumed;
        QTest::newRow("weak ETag: the date") << QList<QByteArray>{"ETag: W/\"v1\"", date} << qint64(-1)
                                             << QByteArray("Tue, 15 Dec 2026 10:00:00 GMT") << resumed;
        QTest::newRow("no validator") << QList<QByteArray>{} << qint64(-1) << QByteArray() << resumed;
        QTest::newRow("another total: from zero")
            << QList<QByteArray>{} << qint64(120000) << QByteArray() << QStringList{"", "bytes=50000-", ""};
    }
    void resumesOnlyTheSameVersion()
    {
        QFETCH(QList<QByteArray>, headers);
        QFETCH(qint64, sizeAfterDrop);
        QFETCH(QByteArray, ifRange);
        QFETCH(QStringList, ranges);
        TestHttpServer::Response stream;
        stream.generatedSize = 100000;
        stream.ranges = true;
        stream.dropAt = {50000};
        stream.sizeAfterDrop = sizeAfterDrop;
        stream.extraHeaders = headers;
        server->Route(QStringLiteral("/v"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/v"))), Complete);
        QStringList asked;
        for (const QByteArray &request : server->RequestsFor(QStringLiteral("/v")))
            asked << QString::fromLatin1(HeaderValue(request, "Range"));
        QCOMPARE(asked, ranges);
        QCOMPARE(HeaderValue(server->RequestsFor(QStringLiteral("/v")).value(1), "If-Range"), ifRange);
        const qint64 size = sizeAfterDrop >= 0 ? sizeAfterDrop : 100000;
        QCOMPARE(Saved().size(), size);
        QCOMPARE(progress.maximum, size);
    }

    // A stream that changed under a resumed transfer starts again from zero:
    // the new version's pieces are progress again, however far the old one
    // had come, so a long stream in many pieces still arrives whole.
    void piecesAfterARestartAreProgress()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 300000;
        stream.ranges = true;
        stream.dropAt = {250000};
        stream.sizeAfterDrop = 300001;
        server->Route(QStringLiteral("/changed"), stream);
        QCOMPARE(
            EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/changed")), target, progress, job, 10000)),
            Complete);
        QCOMPARE(Saved().size(), 300001);
        QCOMPARE(progress.position, 300001);
    }

    // Requests that bring no byte beyond the furthest so far are tries,
    // paced and limited, never an endless loop.
    void requestsThatBringNothingEnd()
    {
        // Pieces that come back empty while the total says there is more.
        TestHttpServer::Response empty;
        empty.generatedSize = 5000;
        empty.ranges = true;
        empty.emptyRangeBodies = true;
        server->Route(QStringLiteral("/empty"), empty);
        QCOMPARE(EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/empty")), target, progress, job, 1000)),
                 Failed);
        QCOMPARE(server->RequestsFor(QStringLiteral("/empty")).size(), TransferTries);
        QVERIFY(!QFile::exists(target));

        // A body of unknown length from a server that says it takes ranges
        // but sends the whole body again: taken as whole after one question.
        TestHttpServer::Response unknown;
        unknown.generatedSize = 100000;
        unknown.sendContentLength = false;
        unknown.extraHeaders = {"Accept-Ranges: bytes"};
        server->Route(QStringLiteral("/unknown"), unknown);
        QCOMPARE(Download(server->Url(QStringLiteral("/unknown"))), Complete);
        // Qt itself sends a request again when the connection it reused was
        // closed under it: such a repeat directly follows its first.
        QList<QByteArray> asked = server->RequestsFor(QStringLiteral("/unknown"));
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(Saved().size(), 100000);
    }

    // Cookie and Authorization go to the stream's own host only: a redirect
    // to another host receives neither, other headers go on.
    void signInHeadersStayWithTheirHost_data()
    {
        QTest::addColumn<QString>("finalHost");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("the same host") << "127.0.0.1" << true;
        QTest::newRow("another host") << "localhost" << false;
    }
    void signInHeadersStayWithTheirHost()
    {
        QFETCH(QString, finalHost);
        QFETCH(bool, signedIn);
        TestHttpServer::Response redirect;
        redirect.status = 302;
        redirect.extraHeaders = {
            QStringLiteral("Location: http://%1:%2/final").arg(finalHost).arg(server->Port()).toUtf8()};
        server->Route(QStringLiteral("/moved"), redirect);
        TestHttpServer::Response stream;
        stream.generatedSize = 1000;
        server->Route(QStringLiteral("/final"), stream);
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"Cookie", "SID=secret"}, {"Authorization", "Bearer token"}, {"X-Client", "kept"}};
        QCOMPARE(
            EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/moved")), target, progress, job, 0, headers)),
            Complete);
        const QByteArray first = server->RequestsFor(QStringLiteral("/moved")).value(0);
        QCOMPARE(HeaderValue(first, "Cookie"), QByteArray("SID=secret"));
        const QByteArray final = server->RequestsFor(QStringLiteral("/final")).value(0);
        QVERIFY(!final.isEmpty());
        QCOMPARE(HeaderValue(final, "Cookie"), signedIn ? QByteArray("SID=secret") : QByteArray());
        QCOMPARE(HeaderValue(final, "Authorization"), signedIn ? QByteArray("Bearer token") : QByteArray());
        QCOMPARE(HeaderValue(final, "X-Client"), QByteArray("kept"));
        QCOMPARE(Saved().size(), 1000);
    }

    // Whether an HLS playlist names only its own host: segments, keys and
    // init sections, variants and their segments; whatever cannot be read
    // whole counts as elsewhere.
    void playlistHostCheck_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QString>("variant"); // served at /variant.m3u8; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("onlyItsHost");
        const QString segments =
            QStringLiteral("#EXTM3U\n#EXTINF:1,\nseg0.ts\n#EXTINF:1,\n/hls/seg1.ts\n#EXT-X-ENDLIST\n");
        QTest::newRow("relative segments") << segments << "" << 200 << true;
        QTest::newRow("a segment on another host") << segments + "http://localhost:%1/seg2.ts\n"
                                                   << "" << 200 << false;
        QTest::newRow("the same host on another port") << segments + "http://127.0.0.1:1/seg2.ts\n"
                                                       << "" << 200 << false;
        QTest::newRow("a key elsewhere") << "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"http://localhost:%1/key\"\n"
                + segments << "" << 200 << false;
        QTest::newRow("an init section on its host")
            << "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n" + segments << "" << 200 << true;
        QTest::newRow("variants on its host") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nvariant.m3u8\n"
                                              << segments << 200 << true;
        QTest::newRow("a variant's segments elsewhere") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nvariant.m3u8\n"
                                                        << "#EXTM3U\nhttp://localhost:%1/s.ts\n"
                                                        << 200 << false;
        QTest::newRow("a rendition elsewhere")
            << "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"http://localhost:%1/a.m3u8\"\n"
            << "" << 200 << false;
        QTest::newRow("a variant that cannot be read") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmissing.m3u8\n"
                                                       << "" << 200 << false;
        QTest::newRow("a redirect") << segments << "" << 302 << false;
        QTest::newRow("not found") << segments << "" << 404 << false;
    }
    void playlistHostCheck()
    {
        QFETCH(QString, playlist);
        QFETCH(QString, variant);
        QFETCH(int, status);
        QFETCH(bool, onlyItsHost);
        TestHttpServer::Response answer;
        answer.status = status;
        answer.body = QString(playlist).replace(QStringLiteral("%1"), QString::number(server->Port())).toUtf8();
        if (status == 302)
            answer.extraHeaders = {server->Url(QStringLiteral("/hls/elsewhere.m3u8")).prepend("Location: ").toUtf8()};
        server->Route(QStringLiteral("/hls/index.m3u8"), answer);
        if (!variant.isEmpty()) {
            TestHttpServer::Response second;
            second.body = QString(variant).replace(QStringLiteral("%1"), QString::number(server->Port())).toUtf8();
            server->Route(QStringLiteral("/hls/variant.m3u8"), second);
        }
        PlaylistHostCheck check;
        QSignalSpy finished(&check, &PlaylistHostCheck::Finished);
        check.Start(server->Url(QStringLiteral("/hls/index.m3u8")), {{"Cookie", "SID=secret"}});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(1).toBool(), onlyItsHost);
        QVERIFY(finished.first().first().value<StepOutcome>().Succeeded());
        // The playlist's own host was asked with its cookies, nothing else was.
        QCOMPARE(HeaderValue(server->RequestsFor(QStringLiteral("/hls/index.m3u8")).value(0), "Cookie"),
                 QByteArray("SID=secret"));
        for (const QByteArray &request : server->Requests())
            QVERIFY2(!request.contains("Host: localhost") && !request.contains("/elsewhere"), request.constData());
    }

    // A playlist that does not come in time counts as elsewhere: the job
    // goes on without cookies, it is not stopped.
    void slowPlaylistCountsAsElsewhere()
    {
        const int limit = std::exchange(PlaylistHostCheckLimitMs(), 300);
        const auto restore = qScopeGuard([limit] { PlaylistHostCheckLimitMs() = limit; });
        TestHttpServer::Response answer;
        answer.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/hls/index.m3u8"), answer);
        PlaylistHostCheck check;
        QSignalSpy finished(&check, &PlaylistHostCheck::Finished);
        check.Start(server->Url(QStringLiteral("/hls/index.m3u8")), {{"Cookie", "SID=secret"}});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().value<StepOutcome>().status, StepStatus::Succeeded);
        QCOMPARE(finished.first().at(1).toBool(), false);
    }

    // A piece size: the stream is asked for in ranges of 95 to 100% of it.
    void piecesNoLargerThanTheSize()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 1000000;
        stream.ranges = true;
        server->Route(QStringLiteral("/p"), stream);
        QCOMPARE(EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/p")), target, progress, job, 300000)),
                 Complete);
        const QByteArray saved = Saved();
        QCOMPARE(saved.size(), 1000000);
        QCOMPARE(saved[999999], TestHttpServer::GeneratedByte(999999));
        qint64 next = 0;
        const QList<QByteArray> requests = server->RequestsFor(QStringLiteral("/p"));
        QVERIFY(requests.size() >= 4 && requests.size() <= 5);
        for (const QByteArray &request : requests) {
            const QRegularExpressionMatch range =
                QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-(\\d+)")).match(QString::fromLatin1(request));
            QVERIFY(range.hasMatch());
            QCOMPARE(range.captured(1).toLongLong(), next);
            const qint64 size = range.captured(2).toLongLong() - next + 1;
            QVERIFY2(size >= 285000 && size <= 300000, qPrintable(QString::number(size)));
            next = range.captured(2).toLongLong() + 1;
        }
        QCOMPARE(progress.maximum, 1000000);
        QCOMPARE(progress.position, 1000000);
    }

    // The pauses the server asks for (429, a Retry-After) are counted and
    // keep within the budget given: the last one is cut to what is left, and
    // a refusal after it ends the transfer. Other tries are not counted.
    void serverPausesKeepToTheBudget_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("budget"); // -1: none
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("waited");
        QTest::newRow("an hour asked, a quarter left") << 429 << QByteArray("3600") << 900 << 2 << 900;
        QTest::newRow("the last pause cut") << 429 << QByteArray("5") << 12 << 4 << 12;
        QTest::newRow("429 without Retry-After: its own pauses") << 429 << QByteArray() << -1 << 10 << 151;
        QTest::newRow("nothing left: at once") << 429 << QByteArray("5") << 0 << 1 << 0;
        QTest::newRow("503 with Retry-After") << 503 << QByteArray("2") << 5 << 4 << 5;
        QTest::newRow("503 without: no asking") << 503 << QByteArray() << 5 << 10 << 0;
    }
    void serverPausesKeepToTheBudget()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, budget);
        QFETCH(int, requests);
        QFETCH(int, waited);
        TestHttpServer::Response stream;
        stream.generatedSize = 1000;
        stream.firstStatuses = QList<int>(TransferTries, status);
        if (!retryAfter.isEmpty())
            stream.firstHeaders = {"Retry-After: " + retryAfter};
        server->Route(QStringLiteral("/limited"), stream);
        RetryPauseUnitMs() = 1;
        const auto usualUnit = qScopeGuard([] { RetryPauseUnitMs() = 20; });
        StreamTransfer transfer(progress);
        if (budget >= 0)
            transfer.SetWaitBudget(budget);
        QSignalSpy finished(&transfer, &StreamTransfer::Finished);
        transfer.Start(server->Url(QStringLiteral("/limited")), target);
        QVERIFY(finished.wait(30000));
        const StepOutcome outcome = finished[0][0].value<StepOutcome>();
        QCOMPARE(EndOf(outcome), Refused);
        QCOMPARE(outcome.reason.InEnglish(), RefusalText(status));
        QCOMPARE(server->RequestsFor(QStringLiteral("/limited")).size(), requests);
        QCOMPARE(transfer.WaitedForServer(), waited);
        QVERIFY(!QFile::exists(target));
    }

    // Stop or close while the server keeps the transfer waiting for a
    // minute (a pause it asked for before another try, a stream stalled
    // after its first bytes, no answer at all): the transfer ends then,
    // with nothing left, while the window keeps its events going.
    void stopOrCloseEndsAWait_data()
    {
        QTest::addColumn<QString>("wait"); // "busy", "stalled", "silent": what the server does
        QTest::addColumn<bool>("close");   // the window closed; else Stop
        for (const char *wait : {"busy", "stalled", "silent"}) {
            QTest::addRow("%s, stop", wait) << wait << false;
            QTest::addRow("%s, close", wait) << wait << true;
        }
    }
    void stopOrCloseEndsAWait()
    {
        QFETCH(QString, wait);
        QFETCH(bool, close);
        TestHttpServer::Response stream;
        if (wait == QLatin1String("busy")) {
            // 503, then a pause of minutes before the next try.
            stream.generatedSize = 1000;
            stream.firstStatuses = QList<int>(5, 503);
            RetryPauseUnitMs() = 60000;
        } else if (wait == QLatin1String("stalled")) {
            stream.generatedSize = 10000;
            stream.pieces = {2050, 7950};
            stream.pauseBetweenPiecesMs = 60000;
        } else {
            stream.generatedSize = 10000;
            stream.stallBeforeHeadersMs = 60000;
        }
        const auto usualUnit = qScopeGuard([] { RetryPauseUnitMs() = 20; });
        server->Route(QStringLiteral("/wait"), stream);
        // The flag goes up once the wait has begun: the first bytes are in,
        // or the server has the request.
        QElapsedTimer sinceFlag;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const bool waiting = wait == QLatin1String("stalled")
                ? progress.position > 0
                : !server->RequestsFor(QStringLiteral("/wait")).isEmpty();
            if (waiting && !sinceFlag.isValid()) {
                (close ? job.closeRequested : job.stopRequested) = true;
                sinceFlag.start();
            }
        });
        watch.start(20);
        QCOMPARE(Download(server->Url(QStringLiteral("/wait"))), Stopped);
        QVERIFY(sinceFlag.isValid());
        // Far below the minute the server would keep it waiting.
        QVERIFY2(sinceFlag.elapsed() < 30000, qPrintable(QString::number(sinceFlag.elapsed())));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(server->RequestsFor(QStringLiteral("/wait")).size(), 1);
    }

    void connectionCutMidBody_data()
    {
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<Ended>("outcome");
        QTest::addColumn<int>("savedBytes");
        // Chunked rows: the connection closed once at 70000 bytes, what
        // follows there when asked for; else the body whole, and the last
        // request asks for what follows it.
        QTest::addColumn<bool>("closedOnce");
        QTest::newRow("short of the announced length") << true << false << Failed << -1 << false;
        // An orderly close is how such a body ends: nothing tells it from a cut.
        QTest::newRow("no length announced, closed") << false << false << Complete << 70000 << false;
        // Qt 6.4 may take a chunked body cut short for a whole one; a server
        // that takes ranges is asked for what follows, and the rest arrives.
        QTest::newRow("chunked, closed before its last chunk, ranges taken")
            << false << true << Complete << 100000 << true;
        // Whole, and the server says there is nothing past it (416).
        QTest::newRow("chunked and whole, ranges taken") << false << true << Complete << 100000 << false;
    }
    void connectionCutMidBody()
    {
        QFETCH(bool, lengthAnnounced);
        QFETCH(bool, chunked);
        QFETCH(Ended, outcome);
        QFETCH(int, savedBytes);
        QFETCH(bool, closedOnce);
        TestHttpServer::Response stream;
        stream.generatedSize = 100000;
        stream.cutAfterBytes = 70000;
        stream.sendContentLength = lengthAnnounced;
        stream.chunked = chunked;
        if (chunked) {
            // Cut once: what follows is there when asked for.
            stream.cutAfterBytes = -1;
            if (closedOnce)
                stream.dropAt = {70000};
            stream.ranges = true;
            stream.extraHeaders = {"Accept-Ranges: bytes"};
        }
        server->Route(QStringLiteral("/cut"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/cut"))), outcome);
        QCOMPARE(QFile::exists(target), savedBytes >= 0);
        if (savedBytes >= 0)
            QCOMPARE(Saved().size(), savedBytes);
        if (chunked && !closedOnce)
            QVERIFY(server->RequestsFor(QStringLiteral("/cut")).constLast().contains("Range: bytes=100000-"));
    }

    void lengthComesFromTheResponseAfterARedirect()
    {
        TestHttpServer::Response redirect;
        redirect.status = 302;
        redirect.body = "moved";
        redirect.extraHeaders = {"Location: " + server->Url(QStringLiteral("/final")).toUtf8()};
        server->Route(QStringLiteral("/moved"), redirect);
        TestHttpServer::Response stream;
        stream.generatedSize = 300000;
        stream.pieces = {100000, 100000, 100000};
        stream.pauseBetweenPiecesMs = 50;
        server->Route(QStringLiteral("/final"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/moved"))), Complete);
        QCOMPARE(progress.maximum, 300000);
        QCOMPARE(Saved().size(), 300000);
        QCOMPARE(Saved().back(), TestHttpServer::GeneratedByte(299999));
        // "100%" never showed before the body had arrived.
        QCOMPARE(progress.maxima, QList<int>{300000});
        // "100%" shows only once the whole body is in (then again at the end).
        const qsizetype first = progress.texts.indexOf(QStringLiteral("100%"));
        QVERIFY(first > 0);
        for (qsizetype i = first; i < progress.texts.size(); ++i)
            QCOMPARE(progress.texts[i], QStringLiteral("100%"));
    }

    void addressThatCannotBeOpenedLeavesNoFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("youtube-dl's error text") << "ERROR: Unsupported URL: http://x\n";
        QTest::newRow("empty") << "";
        QTest::newRow("refused connection") << "http://127.0.0.1:1/stream";
        QTest::newRow("two lines") << "http://127.0.0.1:1/a\nhttp://127.0.0.1:1/b\n";
    }
    void addressThatCannotBeOpenedLeavesNoFile()
    {
        QFETCH(QString, address);
        QCOMPARE(Download(address), Failed);
        QVERIFY(!QFile::exists(target));
    }

    // Nothing for the stall limit, every time: ten tries, then a failed transfer.
    void stallsWithoutEndFail()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(10000, 's');
        stream.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/stall"), stream);
        StallLimitMs() = 200;
        QElapsedTimer clock;
        clock.start();
        const Ended outcome = Download(server->Url(QStringLiteral("/stall")));
        StallLimitMs() = 3000;
        QCOMPARE(outcome, Failed);
        // The last request may still be on its way into the server.
        QTRY_COMPARE(server->RequestsFor(QStringLiteral("/stall")).size(), TransferTries);
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(!QFile::exists(target));
    }

    // The label refreshes where reads of 2050 bytes would have refreshed it,
    // whatever the sizes of the real reads: where their count of bytes is a
    // multiple of 4000 (every 80th read, 164000 bytes), and at the end, with
    // the empty read after the last, when the whole is such a multiple.
    void labelFollowsTheRuleOverLogicalReads_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("4000 bytes as 2050 + 1950")
            << qint64(4000) << qint64(2050) << true << QStringList{"100%", "100%"};
        QTest::newRow("500000 bytes in pieces of 7777")
            << qint64(500000) << qint64(7777) << true
            << QStringList{"32% [ 160.16 KB / 488.28 KB ]", "65% [ 320.31 KB / 488.28 KB ]",
                           "98% [ 480.47 KB / 488.28 KB ]", "100%", "100%"};
        QTest::newRow("a multiple of 164000 in one piece")
            << qint64(328000) << qint64(328000) << true << QStringList{"50% [ 160.16 KB / 320.31 KB ]", "100%", "100%"};
        QTest::newRow("1000000 bytes in pieces of 300000") << qint64(1000000) << qint64(300000) << true
                                                           << QStringList{"16% [ 160.16 KB / 976.56 KB ]",
                                                                          "32% [ 320.31 KB / 976.56 KB ]",
                                                                          "49% [ 480.47 KB / 976.56 KB ]",
                                                                          "65% [ 640.63 KB / 976.56 KB ]",
                                                                          "82% [ 800.78 KB / 976.56 KB ]",
                                                                          "98% [ 960.94 KB / 976.56 KB ]",
                                                                          "100%",
                                                                          "100%"};
        QTest::newRow("no length, pieces of 50000")
            << qint64(500000) << qint64(50000) << false << QStringList{"0%", "0%", "0%", "0%", "0%"};
        QTest::newRow("2050 * 4000 bytes in pieces of 65536") << qint64(2050 * 4000) << qint64(65536) << true
                                                              << QStringList{"2% [ 160.16 KB / 7.82 MB ]",
                                                                             "4% [ 320.31 KB / 7.82 MB ]",
                                                                             "6% [ 480.47 KB / 7.82 MB ]",
                                                                             "8% [ 640.63 KB / 7.82 MB ]",
                                                                             "10% [ 800.78 KB / 7.82 MB ]",
                                                                             "12% [ 960.94 KB / 7.82 MB ]",
                                                                             "14% [ 1.09 MB / 7.82 MB ]",
                                                                             "16% [ 1.25 MB / 7.82 MB ]",
                                                                             "18% [ 1.41 MB / 7.82 MB ]",
                                                                             "20% [ 1.56 MB / 7.82 MB ]",
                                                                             "22% [ 1.72 MB / 7.82 MB ]",
                                                                             "24% [ 1.88 MB / 7.82 MB ]",
                                                                             "26% [ 2.03 MB / 7.82 MB ]",
                                                                             "28% [ 2.19 MB / 7.82 MB ]",
                                                                             "30% [ 2.35 MB / 7.82 MB ]",
                                                                             "32% [ 2.5 MB / 7.82 MB ]",
                                                                             "34% [ 2.66 MB / 7.82 MB ]",
                                                                             "36% [ 2.82 MB / 7.82 MB ]",
                                                                             "38% [ 2.97 MB / 7.82 MB ]",
                                                                             "40% [ 3.13 MB / 7.82 MB ]",
                                                                             "42% [ 3.28 MB / 7.82 MB ]",
                                                                             "44% [ 3.44 MB / 7.82 MB ]",
                                                                             "46% [ 3.6 MB / 7.82 MB ]",
                                                                             "48% [ 3.75 MB / 7.82 MB ]",
                                                                             "50% [ 3.91 MB / 7.82 MB ]",
                                                                             "52% [ 4.07 MB / 7.82 MB ]",
                                                                             "54% [ 4.22 MB / 7.82 MB ]",
                                                                             "56% [ 4.38 MB / 7.82 MB ]",
                                                                             "58% [ 4.54 MB / 7.82 MB ]",
                                                                             "60% [ 4.69 MB / 7.82 MB ]",
                                                                             "62% [ 4.85 MB / 7.82 MB ]",
                                                                             "64% [ 5 MB / 7.82 MB ]",
                                                                             "66% [ 5.16 MB / 7.82 MB ]",
                                                                             "68% [ 5.32 MB / 7.82 MB ]",
                                                                             "70% [ 5.47 MB / 7.82 MB ]",
                                                                             "72% [ 5.63 MB / 7.82 MB ]",
                                                                             "74% [ 5.79 MB / 7.82 MB ]",
                                                                             "76% [ 5.94 MB / 7.82 MB ]",
                                                                             "78% [ 6.1 MB / 7.82 MB ]",
                                                                             "80% [ 6.26 MB / 7.82 MB ]",
                                                                             "82% [ 6.41 MB / 7.82 MB ]",
                                                                             "84% [ 6.57 MB / 7.82 MB ]",
                                                                             "86% [ 6.73 MB / 7.82 MB ]",
                                                                             "88% [ 6.88 MB / 7.82 MB ]",
                                                                             "90% [ 7.04 MB / 7.82 MB ]",
                                                                             "92% [ 7.19 MB / 7.82 MB ]",
                                                                             "94% [ 7.35 MB / 7.82 MB ]",
                                                                             "96% [ 7.51 MB / 7.82 MB ]",
                                                                             "98% [ 7.66 MB / 7.82 MB ]",
                                                                             "100%",
                                                                             "100%"};
        // Across a resume the counts go on from the bytes written.
        QTest::newRow("1000000 bytes dropped at 400000") << qint64(1000000) << qint64(-400000) << true
                                                         << QStringList{"16% [ 160.16 KB / 976.56 KB ]",
                                                                        "32% [ 320.31 KB / 976.56 KB ]",
                                                                        "49% [ 480.47 KB / 976.56 KB ]",
                                                                        "65% [ 640.63 KB / 976.56 KB ]",
                                                                        "82% [ 800.78 KB / 976.56 KB ]",
                                                                        "98% [ 960.94 KB / 976.56 KB ]",
                                                                        "100%",
                                                                        "100%"};
    }
    void labelFollowsTheRuleOverLogicalReads()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, piece);
        QFETCH(bool, lengthAnnounced);
        QFETCH(QStringList, texts);
        TestHttpServer::Response stream;
        stream.generatedSize = size;
        stream.sendContentLength = lengthAnnounced;
        if (piece < 0) {
            stream.ranges = true;
            stream.dropAt = {-piece};
            piece = 65536;
        }
        for (qint64 sent = 0; sent < size; sent += piece)
            stream.pieces.push_back(std::min(piece, size - sent));
        stream.pauseBetweenPiecesMs = 5;
        server->Route(QStringLiteral("/pieces"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/pieces"))), Complete);
        QCOMPARE(progress.texts, texts);
        QCOMPARE(progress.position, lengthAnnounced ? static_cast<int>(size) : 0);
    }

    void stopEndsTheTransferWithinOneRead()
    {
        // Stop arrives while the first read is handled, as a click would.
        class StopOnFirstBytes : public testsupport::RecordedProgress {
        public:
            explicit StopOnFirstBytes(JobControl &job) : job_(job) {}
            void SetPosition(int value) override
            {
                RecordedProgress::SetPosition(value);
                if (value > 0 && firstPosition == 0) {
                    firstPosition = value;
                    job_.stopRequested = true;
                }
            }
            int firstPosition = 0;

        private:
            JobControl &job_;
        };
        TestHttpServer::Response stream;
        stream.generatedSize = 64 * 1024 * 1024;
        server->Route(QStringLiteral("/long"), stream);
        StopOnFirstBytes stopping(job);
        QCOMPARE(EndOf(testsupport::DownloadFile(server->Url(QStringLiteral("/long")), target, stopping, job)),
                 Stopped);
        QVERIFY(stopping.firstPosition > 0);
        QCOMPARE(stopping.position, stopping.firstPosition);
        QVERIFY(!QFile::exists(target));
    }

    void stopEndsAfterTheChunkInHand()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 4 * 1024 * 1024;
        server->Route(QStringLiteral("/long"), stream);
        QTimer::singleShot(0, [this] { job.stopRequested = true; });
        QCOMPARE(Download(server->Url(QStringLiteral("/long"))), Stopped);
        QVERIFY(!QFile::exists(target));
        QVERIFY(progress.position <= 2 * 2050);
    }

    void fileThatCannotBeCreatedIsAFileError()
    {
        server->Route(QStringLiteral("/v"), TestHttpServer::Response{});
        target = folder.filePath(QStringLiteral("no such folder/Title.flv"));
        QString failure;
        QCOMPARE(Download(server->Url(QStringLiteral("/v")), &failure), Ended::FileError);
        QVERIFY(failure.startsWith(QStringLiteral("Cannot create the file \"%1\": ").arg(target)));
    }

    void requestCarriesTheUserAgent()
    {
        server->Route(QStringLiteral("/ua"), TestHttpServer::Response{});
        QCOMPARE(Download(server->Url(QStringLiteral("/ua"))), Complete);
        QVERIFY(server->Requests().value(0).contains("User-Agent: " + BrowserUserAgent.toUtf8() + "\r\n"));
    }

    void percentText_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("text");
        QTest::newRow("no maximum") << 0 << 0 << "0%";
        QTest::newRow("nothing yet") << 0 << 1000 << "0%";
        QTest::newRow("a third") << 1 << 3 << "33% [ 1 bytes / 3 bytes ]";
        QTest::newRow("almost") << 999 << 1000 << "99% [ 999 bytes / 1000 bytes ]";
        QTest::newRow("all") << 1000 << 1000 << "100%";
    }
    void percentText()
    {
        QFETCH(int, position);
        QFETCH(int, maximum);
        QFETCH(QString, text);
        QCOMPARE(ProgressPercentText(position, maximum, position, maximum), text);
    }
};

QUARRIVALE_CORE_TEST_MAIN(StreamTransferTest)
#include "tst_stream_transfer.moc"
