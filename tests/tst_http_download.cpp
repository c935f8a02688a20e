/*
 * Runs DownloadFile against a test HTTP server and checks what it leaves behind: its result, the
 * file on disk, and the progress bar with its label. Before each test, init builds a new server
 * and bar. A server test then registers a Response under a path and downloads that address into
 * the shared target. StopRequested and CloseRequested are globals that timers set while a download
 * is running, so they must be cleared between tests. The percentText rows check the label's
 * wording without any transfer.
 */
#include "TestHttpServer.h"
#include "TestSupport.h"

#include "app/HttpDownload.h"
#include "app/JobState.h"
#include "app/ProgressLabel.h"
#include "app/VideoLink.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::TestHttpServer;

class HttpDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QProgressBar> bar;
    // Owned by the bar as its Qt child, so it is valid only from init to cleanup.
    QLabel *label = nullptr;
    QTemporaryDir folder;
    QString target;

    // Reads target at the time of the call, so a test can change the path first.
    bool Download(const QString &address) { return DownloadFile(address, target, bar.get(), label); }

    // Gives an empty array for a missing file as well as for an empty one; where that matters,
    // check QFile::exists too.
    QByteArray Saved() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Keeps locale-dependent number formatting the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        bar = std::make_unique<QProgressBar>();
        bar->resize(568, 28);
        // The maximum starts at 0, which lets later tests see that an unusable length left it
        // alone.
        bar->setRange(0, 0);
        bar->setValue(0);
        // This starting text is never an expected result, so a "0%" on the label proves the
        // download wrote it.
        label = new QLabel(QStringLiteral("stProgressInfo"));
        label->setParent(bar.get());
        // The folder lasts for the whole run, so a file left by the previous test would upset the
        // checks for existence.
        target = folder.filePath(QStringLiteral("Some Title.flv"));
        QFile::remove(target);
        StopRequested = CloseRequested = false;
    }
    // Deleting the bar deletes the label with it.
    void cleanup()
    {
        bar.reset();
        server.reset();
    }

    void emptyBody()
    {
        server->Route(QStringLiteral("/empty"), TestHttpServer::Response{});
        QVERIFY(Download(server->Url(QStringLiteral("/empty"))));
        QVERIFY(QFile::exists(target));
        QCOMPARE(Saved(), QByteArray());
        QCOMPARE(label->text(), QStringLiteral("0%"));
        QCOMPARE(bar->value(), 0);
    }

    void fourThousandBytesInTwoReads()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(4000, 'v');
        // The pieces add up to the body, 2050 + 1950 = 4000, and the pause keeps them apart on the
        // way.
        stream.pieces = {2050, 1950};
        stream.pauseBetweenPiecesMs = 150;
        server->Route(QStringLiteral("/v"), stream);
        // youtube-dl's line break stays on the address it printed.
        QVERIFY(Download(server->Url(QStringLiteral("/v")) + QStringLiteral("\r\n")));
        QCOMPARE(Saved(), stream.body);
        QCOMPARE(bar->maximum(), 4000);
        QCOMPARE(bar->value(), 4000);
        QCOMPARE(label->text(), QStringLiteral("100%"));
        QCOMPARE(label->parentWidget(), bar.get());
        // Each half is rounded down separately: with the bar at 568 and a label 41 wide, x is 284
        // - 20 = 264.
        QCOMPARE(label->x(), bar->width() / 2 - label->width() / 2);
    }

    void severalMebibytesArriveWhole()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 12 * 1024 * 1024 + 77;
        server->Route(QStringLiteral("/big"), stream);
        QVERIFY(Download(server->Url(QStringLiteral("/big"))));
        const QByteArray saved = Saved();
        QCOMPARE(saved.size(), stream.generatedSize);
        // The size is already known to match, so a sample is enough: steps of 4093 over 12582989
        // bytes check 3075 positions.
        for (qint64 i = 0; i < saved.size(); i += 4093)
            QCOMPARE(saved[i], TestHttpServer::GeneratedByte(i));
        QCOMPARE(bar->value(), bar->maximum());
    }

    void withoutContentLengthTheBarStays()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(8000, 'n');
        stream.sendContentLength = false;
        server->Route(QStringLiteral("/n"), stream);
        QVERIFY(Download(server->Url(QStringLiteral("/n"))));
        QCOMPARE(Saved().size(), 8000);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(label->text(), QStringLiteral("0%"));
    }

    void hugeContentLengthLeavesTheMaximum()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(3000, 'h');
        // One more than the largest 32-bit int, which is the type of the bar's maximum. The body
        // ends far short of it, yet the download still succeeds.
        stream.contentLengthOverride = "2147483648";
        server->Route(QStringLiteral("/h"), stream);
        QVERIFY(Download(server->Url(QStringLiteral("/h"))));
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(Saved().size(), 3000);
    }

    // The HTTP status does not decide the result: a 404 returns true and its body is saved.
    void errorPageIsSavedLikeAStream()
    {
        TestHttpServer::Response missing;
        missing.status = 404;
        missing.body = "not found here";
        server->Route(QStringLiteral("/gone"), missing);
        QVERIFY(Download(server->Url(QStringLiteral("/gone"))));
        QCOMPARE(Saved(), missing.body);
    }

    // A true result does not prove the file is complete: here half of the 100000 bytes are kept.
    void connectionCutMidBodyKeepsTheShortFile()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 100000;
        stream.cutAfterBytes = 50000;
        server->Route(QStringLiteral("/cut"), stream);
        QVERIFY(Download(server->Url(QStringLiteral("/cut"))));
        QCOMPARE(Saved().size(), 50000);
    }

    void addressThatCannotBeOpenedLeavesNoFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("youtube-dl's error text") << "ERROR: Unsupported URL: http://x\n";
        QTest::newRow("empty") << "";
        // Relies on nothing listening on port 1.
        QTest::newRow("refused connection") << "http://127.0.0.1:1/stream";
        QTest::newRow("two lines") << "http://127.0.0.1:1/a\nhttp://127.0.0.1:1/b\n";
    }
    void addressThatCannotBeOpenedLeavesNoFile()
    {
        QFETCH(QString, address);
        QVERIFY(!Download(address));
        QVERIFY(!QFile::exists(target));
    }

    void stopDuringAStalledTransfer()
    {
        TestHttpServer::Response stream;
        stream.body = QByteArray(10000, 's');
        stream.pieces = {2050, 7950};
        // Far longer than the 10 seconds allowed below, so the test passes only if the stop is
        // noticed without new data.
        stream.pauseBetweenPiecesMs = 60000;
        server->Route(QStringLiteral("/stall"), stream);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] {
            // Fifteen ticks of 20 ms set the flag after about 300 ms.
            if (++ticks == 15)
                StopRequested = true;
        });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Download(server->Url(QStringLiteral("/stall"))));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(ticks >= 15); // the window kept its events going while nothing came
        QVERIFY(!QFile::exists(target));
    }

    // Closing must also end the wait for the headers, before any of the body exists.
    void closeWhileTheServerHasNotAnswered()
    {
        TestHttpServer::Response stream;
        stream.body = "late";
        stream.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/silent"), stream);
        QTimer::singleShot(200, [] { CloseRequested = true; });
        QVERIFY(!Download(server->Url(QStringLiteral("/silent"))));
        QVERIFY(!QFile::exists(target));
    }

    void stopEndsAfterTheChunkInHand()
    {
        TestHttpServer::Response stream;
        stream.generatedSize = 4 * 1024 * 1024;
        server->Route(QStringLiteral("/long"), stream);
        // A zero timer fires as soon as events are processed, so the stop comes early in the 4 MiB
        // transfer.
        QTimer::singleShot(0, [] { StopRequested = true; });
        QVERIFY(!Download(server->Url(QStringLiteral("/long"))));
        QVERIFY(!QFile::exists(target));
        // Allows at most two chunks of 2050 bytes, 4100 in all, to be counted before the stop
        // takes effect.
        QVERIFY(bar->value() <= 2 * 2050);
    }

    void fileThatCannotBeCreatedRaises()
    {
        server->Route(QStringLiteral("/v"), TestHttpServer::Response{});
        target = folder.filePath(QStringLiteral("no such folder/Title.flv"));
        // The first call checks the exception's type; the second repeats the failure to check that
        // its message names the path.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Download(server->Url(QStringLiteral("/v"))));
        try {
            Download(server->Url(QStringLiteral("/v")));
        } catch (const std::runtime_error &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(target));
        }
    }

    void requestCarriesTheUserAgent()
    {
        server->Route(QStringLiteral("/ua"), TestHttpServer::Response{});
        QVERIFY(Download(server->Url(QStringLiteral("/ua"))));
        // value(0) gives an empty default if no request was recorded, so the check fails instead
        // of reading out of range.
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
        // The percentage is rounded down: 999 of 1000 is 99.9, shown as 99%. The byte counts
        // appear only between the two ends.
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

QUARRIVALE_TEST_MAIN(HttpDownloadTest)
#include "tst_http_download.moc"
