/*
 * Runs a file download against a local HTTP server that each test scripts, then checks three
 * results: the outcome returned, the bytes left on disk, and the progress calls recorded along the
 * way. A test describes a response, routes it to a path and downloads that path into the shared
 * target file. The server, recorder, job flags and target are shared members, so they are renewed
 * before every run. Stop and close requests come from timers or progress callbacks that fire while
 * the download call is still running, which works only because that call keeps handling events.
 */
#include "TestHttpServer.h"
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"

#include "core/HttpDownload.h"
#include "core/HttpRequest.h"
#include "core/JobControl.h"
#include "core/ProgressPercent.h"
#include "core/VideoLink.h"

#include <QFile>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>

using testsupport::TestHttpServer;

namespace QTest {
// Lets a failed QCOMPARE print the outcome by name. QtTest releases the returned text with
// delete[], so each branch has to hand back a fresh qstrdup copy and not a literal. The switch has
// no default, so a compiler that warns about unhandled enumerators can point at a new outcome; the
// last return covers values outside the enumeration.
template <> char *toString(const TransferOutcome &outcome)
{
    switch (outcome) {
    case TransferOutcome::Complete: return qstrdup("Complete");
    case TransferOutcome::Stopped: return qstrdup("Stopped");
    case TransferOutcome::Failed: return qstrdup("Failed");
    case TransferOutcome::FileError: return qstrdup("FileError");
    }
    return qstrdup("?");
}
} // namespace QTest

namespace {
constexpr TransferOutcome Complete = TransferOutcome::Complete;
constexpr TransferOutcome Stopped = TransferOutcome::Stopped;
constexpr TransferOutcome Failed = TransferOutcome::Failed;
} // namespace

// QtTest runs the private slots as tests on one object of this class, so members keep their values
// from test to test unless init() resets them. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. The helpers stay outside the slots section so
// that they aren't run as tests.
class HttpDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // Records what the transfer reports: the latest position and maximum, plus the lists of label
    // texts and maxima in the order they were set.
    testsupport::RecordedProgress progress;
    // The transfer gets this very object, so a flag set here by a timer or callback reaches a
    // download already in progress.
    JobControl job;
    QTemporaryDir folder;
    // Rebuilt by init() before each run, because one test points it into a folder that doesn't
    // exist.
    QString target;

    // Returns only when the transfer has ended, so anything meant to interrupt it must be
    // scheduled before the call. The failure text matters to one test only, hence the null
    // default.
    TransferOutcome Download(const QString &address, QString *failure = nullptr)
    {
        return testsupport::DownloadFile(address, target, progress, job, failure);
    }

    // Gives an empty array both for an empty file and for one that can't be opened. A test that
    // cares about the difference has to check QFile::exists as well.
    QByteArray Saved() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The expected labels contain numbers such as "160.16 KB"; a fixed locale keeps the
        // decimal point from depending on the machine's settings.
        QLocale::setDefault(QLocale::c());
        // Stands for the 30 seconds without a byte that end a request.
        StallLimitMs() = 3000;
    }

    // Runs before every test and every data row. The folder lasts for the whole run and the file
    // name is always the same, so a file left by the previous run must go, or the checks that no
    // file remains would fail. Fresh job flags matter just as much: a leftover stop request would
    // carry over into the next download.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        progress = testsupport::RecordedProgress();
        target = folder.filePath(QStringLiteral("Some Title.flv"));
        QFile::remove(target);
        job = JobControl();
    }
    void cleanup()
    {
        server.reset();
    }

    // An empty body is a complete transfer and still creates the file. Existence is checked first
    // because Saved() would be empty without a file too.
    void emptyBody()
    {
        server->Route(QStringLiteral("/empty"), TestHttpServer::Response{});
        QCOMPARE(Download(server->Url(QStringLiteral("/empty"))), Complete);
        QVERIFY(QFile::exists(target));
        QCOMPARE(Saved(), QByteArray());
        QCOMPARE(progress.Text(), QStringLiteral("0%"));
        QCOMPARE(progress.position, 0);
    }

    void fourThousandBytesInTwoReads()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(4000, 'v');
        stream.pieces = {2050, 1950};
        stream.pauseBetweenPiecesMs = 150;
        server->Route(QStringLiteral("/v"), stream);
        // youtube-dl's line break stays on the address it printed.
        QCOMPARE(Download(server->Url(QStringLiteral("/v")) + QStringLiteral("\r\n")), Complete);
        QCOMPARE(Saved(), stream.body);
        QCOMPARE(progress.maximum, 4000);
        QCOMPARE(progress.position, 4000);
        QCOMPARE(progress.Text(), QStringLiteral("100%"));
    }

    void severalMebibytesArriveWhole()
    {
        TestHttpServer::Response stream;
        // 12 MiB + 77 is 12582989 bytes, which isn't a multiple of 4000. By the label rule tested
        // further down, no label falls on the last byte, so this test checks the position and not
        // the text.
        stream.generatedSize = 12 * 1024 * 1024 + 77;
        server->Route(QStringLiteral("/big"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/big"))), Complete);
        const QByteArray saved = Saved();
        QCOMPARE(saved.size(), stream.generatedSize);
        // Samples 3075 bytes instead of comparing all 12 million. The step of 4093 isn't a divisor
        // of the usual power-of-two buffer sizes, so the samples land at shifting offsets within
        // blocks and can reveal a lost, repeated or swapped block.
        for (qint64 i = 0; i < saved.size(); i += 4093)
            QCOMPARE(saved[i], TestHttpServer::GeneratedByte(i));
        QCOMPARE(progress.position, progress.maximum);
    }

    void withoutContentLengthTheBarStays()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(8000, 'n');
        stream.sendContentLength = false;
        server->Route(QStringLiteral("/n"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/n"))), Complete);
        QCOMPARE(Saved().size(), 8000);
        // With no announced length the maximum stays 0 and the position is held at 0, although all
        // 8000 bytes are saved.
        QCOMPARE(progress.maximum, 0);
        QCOMPARE(progress.position, 0);
        QCOMPARE(progress.Text(), QStringLiteral("0%"));
    }

    // Beyond 2 GiB the bar counts in larger units; the label shows the
    // percentage and both sizes as for any other stream.
    void hugeStreamsShowTheirProgress_data()
    {
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<QString>("lengthText");
        QTest::newRow("3 GiB") << QByteArray("3221225472") << "3 GB";
        QTest::newRow("5 GiB") << QByteArray("5368709120") << "5 GB";
        // The largest qint64. Divided by 2^30 it rounds to 2^33, hence 8589934592 GB.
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
        // The maximum must fit an int yet use more than half of its range, so the length is scaled
        // down no further than needed. For 3 GiB, halving gives 1610612736, which lies within
        // these bounds.
        QVERIFY(progress.maximum <= std::numeric_limits<int>::max() && progress.maximum > std::numeric_limits<int>::max() / 2);
        // The position stands in the same units as the maximum.
        QVERIFY(qAbs(progress.position - 400000.0 * progress.maximum / length) <= 1.0);
        // The first label comes at 164000 bytes, the first point where a count in steps of 2050 is
        // also a multiple of 4000; 164000 / 1024 is 160.16 KB. The percentage is still 0 even for
        // the smallest length, 3 GiB.
        QCOMPARE(progress.texts.value(0), QStringLiteral("0% [ 160.16 KB / %1 ]").arg(lengthText));
    }

    // The HTTP status doesn't decide the outcome: a 404 whose body arrives in full counts as
    // Complete, and the error page ends up in the target file.
    void errorPageIsSavedLikeAStream()
    {
        TestHttpServer::Response missing;
        missing.status = 404;
        missing.body = "not found here";
        server->Route(QStringLiteral("/gone"), missing);
        QCOMPARE(Download(server->Url(QStringLiteral("/gone"))), Complete);
        QCOMPARE(Saved(), missing.body);
    }

    void connectionCutMidBody_data()
    {
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<TransferOutcome>("outcome");
        // -1 means that no file may remain; any other value is the exact size expected on disk.
        QTest::addColumn<int>("savedBytes");
        QTest::newRow("short of the announced length") << true << false << Failed << -1;
        // An orderly close is how such a body ends: nothing tells it from a cut.
        QTest::newRow("no length announced, closed") << false << false << Complete << 70000;
        // A chunked body marks its own end with a last chunk, so a close before that is recognised
        // as a cut even without an announced length.
        QTest::newRow("chunked, closed before its last chunk") << false << true << Failed << -1;
    }
    void connectionCutMidBody()
    {
        QFETCH(bool, lengthAnnounced);
        QFETCH(bool, chunked);
        QFETCH(TransferOutcome, outcome);
        QFETCH(int, savedBytes);
        TestHttpServer::Response stream;
        stream.generatedSize = 100000;
        stream.cutAfterBytes = 70000;
        stream.sendContentLength = lengthAnnounced;
        stream.chunked = chunked;
        server->Route(QStringLiteral("/cut"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/cut"))), outcome);
        QCOMPARE(QFile::exists(target), savedBytes >= 0);
        if (savedBytes >= 0)
            QCOMPARE(Saved().size(), savedBytes);
    }

    void chunkedStreamArrivesWhole()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 300000;
        stream.chunked = true;
        server->Route(QStringLiteral("/chunked"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/chunked"))), Complete);
        QCOMPARE(Saved().size(), 300000);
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
        // Index 0 holds the label from 164000 of 300000 bytes, 54%, so the first "100%" has to
        // come later. A result of -1, meaning it never appeared, fails here too.
        QVERIFY(first > 0);
        for (qsizetype i = first; i < progress.texts.size(); ++i)
            QCOMPARE(progress.texts[i], QStringLiteral("100%"));
    }

    void addressThatCannotBeOpenedLeavesNoFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("youtube-dl's error text") << "ERROR: Unsupported URL: http://x\n";
        // Empty text must end as Failed like the others, without leaving a file.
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

    void stopDuringAStalledTransfer()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(10000, 's');
        stream.pieces = {2050, 7950};
        stream.pauseBetweenPiecesMs = 60000;
        server->Route(QStringLiteral("/stall"), stream);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [this, &ticks] {
            // Fifteen ticks of 20 ms ask for the stop after about 300 ms, well before the 3000 ms
            // stall limit. That order is what makes the outcome Stopped; had the limit struck
            // first, it would be Failed.
            if (++ticks == 15)
                job.stopRequested = true;
        });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Download(server->Url(QStringLiteral("/stall"))), Stopped);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(ticks >= 15); // the window kept its events going while nothing came
        QVERIFY(!QFile::exists(target));
    }

    // Nothing for the stall limit, after part of the body or before any
    // answer: a failed transfer, without waiting for Stop.
    void stallEndsTheTransfer_data()
    {
        QTest::addColumn<int>("stallBeforeHeadersMs");
        QTest::addColumn<int>("pauseBetweenPiecesMs");
        // Each row sets one of the two waits to 60 seconds and the other to 0, so only the stall
        // limit can end the transfer within the 20 seconds allowed below.
        QTest::newRow("mid-body") << 0 << 60000;
        QTest::newRow("before the answer") << 60000 << 0;
    }
    void stallEndsTheTransfer()
    {
        QFETCH(int, stallBeforeHeadersMs);
        QFETCH(int, pauseBetweenPiecesMs);
        TestHttpServer::Response stream;
        stream.body = QByteArray(10000, 's');
        stream.pieces = {2050, 7950};
        stream.pauseBetweenPiecesMs = pauseBetweenPiecesMs;
        stream.stallBeforeHeadersMs = stallBeforeHeadersMs;
        server->Route(QStringLiteral("/stall"), stream);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Download(server->Url(QStringLiteral("/stall"))), Failed);
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(!QFile::exists(target));
    }

    void closeWhileTheServerHasNotAnswered()
    {
        TestHttpServer::Response stream;
        stream.body = "late";
        stream.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/silent"), stream);
        // A close request ends the transfer with the same outcome as a stop. At 200 ms it comes
        // before the stall limit, which would have given Failed.
        QTimer::singleShot(200, [this] { job.closeRequested = true; });
        QCOMPARE(Download(server->Url(QStringLiteral("/silent"))), Stopped);
        QVERIFY(!QFile::exists(target));
    }

    // The label refreshes where reads of 2050 bytes would have refreshed it,
    // whatever the sizes of the real reads.
    void labelFollowsTheRuleOverLogicalReads_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::newRow("4000 bytes as 2050 + 1950") << qint64(4000) << qint64(2050) << true;
        QTest::newRow("500000 bytes in pieces of 7777") << qint64(500000) << qint64(7777) << true;
        // 164000 is the least common multiple of 2050 and 4000. Here one real read may span
        // several logical ones, and the labels due at 164000 and 328000 must both still appear.
        QTest::newRow("a multiple of 164000 in one piece") << qint64(328000) << qint64(328000) << true;
        QTest::newRow("1000000 bytes in pieces of 300000") << qint64(1000000) << qint64(300000) << true;
        QTest::newRow("no length, pieces of 50000") << qint64(500000) << qint64(50000) << false;
        QTest::newRow("2050 * 4000 bytes in pieces of 65536") << qint64(2050 * 4000) << qint64(65536) << true;
    }
    void labelFollowsTheRuleOverLogicalReads()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, piece);
        QFETCH(bool, lengthAnnounced);
        TestHttpServer::Response stream;
        stream.generatedSize = size;
        stream.sendContentLength = lengthAnnounced;
        // The last piece takes what is left: 500000 bytes in pieces of 7777 make 64 full pieces
        // and one of 2272.
        for (qint64 sent = 0; sent < size; sent += piece)
            stream.pieces.push_back(std::min(piece, size - sent));
        stream.pauseBetweenPiecesMs = 5;
        server->Route(QStringLiteral("/pieces"), stream);
        QCOMPARE(Download(server->Url(QStringLiteral("/pieces"))), Complete);

        // The rule itself, read by read, as the bar would stand.
        const int maximum = lengthAnnounced ? static_cast<int>(size) : 0;
        QStringList expected;
        // The loop includes the final read of zero bytes, which tests the same total once more.
        // For 4000 bytes the totals are 2050, 4000 and 4000, giving two labels of "100%". For
        // 500000 they fall at 164000, 328000, 492000 and twice at 500000. An empty body gets its
        // single "0%" this way.
        for (qint64 received = 0;;) {
            const qint64 got = std::min<qint64>(2050, size - received);
            received += got;
            if (received % 4000 == 0)
                expected << ProgressPercentText(static_cast<int>(std::min<qint64>(received, maximum)), maximum,
                                                static_cast<qint32>(received), lengthAnnounced ? static_cast<qint32>(size) : 0);
            if (got == 0)
                break;
        }
        QCOMPARE(progress.texts, expected);
        QCOMPARE(progress.position, maximum);
    }

    void stopEndsTheTransferWithinOneRead()
    {
        // Stop arrives while the first read is handled, as a click would.
        class StopOnFirstBytes : public testsupport::RecordedProgress {
        public:
            explicit StopOnFirstBytes(JobControl &job) : job_(job) {}
            void SetPosition(int value) override
            {
                // The base class records the position first, so the value that triggers the stop
                // is also the last one on record if nothing follows.
                RecordedProgress::SetPosition(value);
                // Only the first positive position is kept. Without the check for 0, firstPosition
                // would follow every later update and the comparison after the download could no
                // longer notice that the transfer went on.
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
        // Calls the support function directly because Download() always passes the shared
        // recorder. The job is the same one the subclass holds by reference, so its request is
        // seen by this transfer.
        QCOMPARE(testsupport::DownloadFile(server->Url(QStringLiteral("/long")), target, stopping, job), Stopped);
        QVERIFY(stopping.firstPosition > 0);
        QCOMPARE(stopping.position, stopping.firstPosition);
        QVERIFY(!QFile::exists(target));
    }

    void stopEndsAfterTheChunkInHand()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 4 * 1024 * 1024;
        server->Route(QStringLiteral("/long"), stream);
        // A zero timer fires as soon as events are handled, so the stop is requested at the very
        // start of the transfer. At most two logical reads, 4100 bytes, may then show on the bar.
        QTimer::singleShot(0, [this] { job.stopRequested = true; });
        QCOMPARE(Download(server->Url(QStringLiteral("/long"))), Stopped);
        QVERIFY(!QFile::exists(target));
        QVERIFY(progress.position <= 2 * 2050);
    }

    void fileThatCannotBeCreatedIsAFileError()
    {
        server->Route(QStringLiteral("/v"), TestHttpServer::Response{});
        // The parent folder is missing, so creating the file fails although the server would
        // answer normally. This gives FileError and not Failed.
        target = folder.filePath(QStringLiteral("no such folder/Title.flv"));
        QString failure;
        QCOMPARE(Download(server->Url(QStringLiteral("/v")), &failure), TransferOutcome::FileError);
        // Only the beginning of the message is compared; the reason that follows the colon is left
        // open.
        QVERIFY(failure.startsWith(QStringLiteral("Cannot create the file \"%1\": ").arg(target)));
    }

    void requestCarriesTheUserAgent()
    {
        server->Route(QStringLiteral("/ua"), TestHttpServer::Response{});
        QCOMPARE(Download(server->Url(QStringLiteral("/ua"))), Complete);
        // value(0) yields an empty entry if no request was recorded, so the check fails instead of
        // reading past the list. The trailing line break makes sure that the header ends right
        // after the expected text.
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
        // 99.9% is cut down to 99%, not rounded up, so "100%" is kept for a full bar. The sizes
        // appear only between the two ends: at 0 and at the maximum the label is the bare
        // percentage.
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

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below, after
// the class definition, for its meta-object code to be compiled.
QUARRIVALE_CORE_TEST_MAIN(HttpDownloadTest)
#include "tst_http_download.moc"
