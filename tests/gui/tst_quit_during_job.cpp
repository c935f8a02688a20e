#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/encoder/EncoderRun.h"
#include "core/job/JobFolder.h"
#include "FakeProgram.h"
#include "MediaSupport.h"
#include "ProcessList.h"
#include "SlowStream.h"
#include "TestHttpServer.h"
#include "TestProfiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::Mp3Profile;
using testsupport::SlowWebmProfile;
using testsupport::TestHttpServer;
using testsupport::YoutubeDlPidFile;

namespace {

// A quitting program that spins grows by a gigabyte in seconds; one that
// ends as it should never comes near this.
const qint64 MemoryBoundKiB = 400 * 1024;
const int ExitLimitMs = 15000;

QString DriverProgram()
{
    return testsupport::FakeProgram::ProgramPath(GetAppFolder() + QStringLiteral("quit_during_job_driver"));
}

// The driver's environment: ours, with no window on screen (Wine hands no
// QT_ variable from outside to a Windows program, so it is set here).
QProcessEnvironment DriverEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

// Closing the program while its job runs, through the real event loop of a
// separate process: the process ends, leaves no child and no file, and its
// memory stays bounded meanwhile.
class QuitDuringJobTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QByteArray clip;

    // A youtube-dl that describes the server's clip, and the watch page
    // reached through the server as the proxy.
    static void DescribeTheClipAndRouteThrough(const TestHttpServer &server)
    {
        testsupport::FakeProgram()
            .Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server.Url(QStringLiteral("/clip.mp4"))))
            .InstallAs(GetAppFolder() + QStringLiteral("ytdl/youtube-dl"));
        testsupport::RouteWebThrough(server.ProxyAddress());
        qunsetenv("no_proxy");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
    }

    void quits_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("method");
        for (const char *phase : {"title", "youtube-dl", "transfer", "conversion"}) {
            for (const char *method : {"close", "exit"})
                QTest::addRow("%s, %s", method, phase) << QString::fromLatin1(phase) << QString::fromLatin1(method);
        }
    }
    void quits()
    {
        QFETCH(QString, phase);
        QFETCH(QString, method);
        QFile::remove(YoutubeDlPidFile());
        QFile::remove(testsupport::WatchPageAskedFile());
        QDir(GetJobTempFolder()).removeRecursively();
        const QString outputFolder = work.filePath(QStringLiteral("out-%1-%2/").arg(phase, method));
        QVERIFY(QDir().mkpath(outputFolder));

        TestHttpServer server;
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("My Clip"));
        if (phase == QLatin1String("title")) {
            // Part of the page, then nothing: the close must not wait for it.
            page.pieces = {20, 1000};
            page.pauseBetweenPiecesMs = 60000;
        }
        server.Route(QStringLiteral("/watch?v=clip01"), page);
        server.Route(QStringLiteral("/clip.mp4"),
                     testsupport::SlowStream(clip, 4096, phase == QLatin1String("transfer") ? 100 : 0));
        testsupport::FakeProgram youtubeDl;
        if (phase == QLatin1String("youtube-dl"))
            youtubeDl.Sleep(30);
        testsupport::InstallYoutubeDl(
            youtubeDl.Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server.Url(QStringLiteral("/clip.mp4")))));
        testsupport::RouteWebThrough(server.ProxyAddress());
        qunsetenv("no_proxy");

        QProcess program;
        program.setProcessEnvironment(DriverEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString profile = (phase == QLatin1String("conversion") ? SlowWebmProfile() : Mp3Profile()).label;
        program.start(DriverProgram(), {phase, method, outputFolder, profile});
        QVERIFY(program.waitForStarted());

        qint64 peakKiB = 0;
        QElapsedTimer clock;
        clock.start();
        while (program.state() != QProcess::NotRunning && clock.elapsed() < ExitLimitMs && peakKiB < MemoryBoundKiB) {
            peakKiB = std::max(peakKiB, testsupport::ResidentKiB(program.processId()));
            // The program closes in the title step once it has asked for the page.
            if (phase == QLatin1String("title") && !QFileInfo::exists(testsupport::WatchPageAskedFile())
                && !server.RequestsFor(QStringLiteral("/watch?v=clip01")).isEmpty())
                testsupport::WriteWholeFile(testsupport::WatchPageAskedFile(), {});
            program.waitForFinished(20);
        }
        const bool ended = program.state() == QProcess::NotRunning;
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended,
                 qPrintable(QStringLiteral("still running after %1 ms, %2 KiB").arg(clock.elapsed()).arg(peakKiB)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().contains("closing"));
        QVERIFY2(peakKiB < MemoryBoundKiB, qPrintable(QString::number(peakKiB)));

        QVERIFY(!testsupport::ProcessInFileAlive(YoutubeDlPidFile()));
        QVERIFY(!testsupport::EncoderRunning());
        if (phase == QLatin1String("title"))
            QVERIFY(!QFileInfo::exists(YoutubeDlPidFile()));
        QCOMPARE(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Only the conversion log of a conversion may stay, for a look at what FFmpeg said.
        QStringList left =
            QDir(GetJobTempFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        left.removeAll(QStringLiteral("conversion_output1.txt"));
        QCOMPARE(left, QStringList());
    }

    // A program killed during a conversion (or crashed) takes its FFmpeg
    // with it: no conversion runs on for nobody.
    void encoderEndsWithAKilledProgram()
    {
        const QString outputFolder = work.filePath(QStringLiteral("out-killed/"));
        QVERIFY(QDir().mkpath(outputFolder));
        TestHttpServer server;
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("My Clip"));
        server.Route(QStringLiteral("/watch?v=clip01"), page);
        // Long enough that its conversion outlives the check by far.
        const QString longClip = work.filePath(QStringLiteral("long.mp4"));
        QVERIFY(testsupport::MakeClip(longClip, 30, QStringLiteral("640x360")));
        TestHttpServer::Response stream;
        stream.body = testsupport::ReadWholeFile(longClip);
        server.Route(QStringLiteral("/clip.mp4"), stream);
        DescribeTheClipAndRouteThrough(server);

        QProcess program;
        program.setProcessEnvironment(DriverEnvironment());
        program.start(DriverProgram(), {"conversion", "none", outputFolder, SlowWebmProfile().label});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::EncoderRunning(), 30000);
        program.kill();
        QVERIFY(program.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::EncoderRunning(), 3000);
        // Its hidden partial file is left, and goes when the next job starts.
        QCOMPARE(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        testsupport::WriteWholeFile(outputFolder + QStringLiteral(".notes.abcdef.txt"), "a person's own");
        RemoveAbandonedJobFolders();
        QCOMPARE(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral(".notes.abcdef.txt")});
    }

    // A program killed while it cuts an album into its chapters: the next
    // job's clean-up removes the chapters' partial files, the album's folder
    // it made and the whole file's partial; a person's own file stays.
    void albumGoesWithAKilledProgram()
    {
        const QString outputFolder = work.filePath(QStringLiteral("out-album/"));
        QVERIFY(QDir().mkpath(outputFolder));
        TestHttpServer server;
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("My Clip"));
        server.Route(QStringLiteral("/watch?v=clip01"), page);
        server.Route(QStringLiteral("/clip.mp4"), TestHttpServer::Response{.body = clip});
        QJsonArray chapters;
        for (int i = 0; i < 4; ++i)
            chapters << QJsonObject{
                {"start_time", i * 0.5}, {"end_time", (i + 1) * 0.5}, {"title", QString::number(i)}};
        testsupport::InstallYoutubeDlGiving(
            {{"url", server.Url(QStringLiteral("/clip.mp4"))}, {"title", "Album"}, {"chapters", chapters}});
        testsupport::RouteWebThrough(server.ProxyAddress());
        qunsetenv("no_proxy");

        QProcess program;
        program.setProcessEnvironment(DriverEnvironment());
        program.start(DriverProgram(), {"chapters", "freeze", outputFolder, Mp3Profile().label});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains("frozen"), said.constData(),
                                  60000);
        program.kill();
        QVERIFY(program.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::EncoderRunning(), 3000);
        // Left behind: the album's folder with a chapter's partial, and the whole file's.
        QCOMPARE(QDir(outputFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Album"});
        QVERIFY(!QDir(outputFolder + QStringLiteral("Album")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        testsupport::WriteWholeFile(outputFolder + QStringLiteral(".notes.abcdef.txt"), "a person's own");
        RemoveAbandonedJobFolders();
        QCOMPARE(QDir(outputFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral(".notes.abcdef.txt")});
    }

    // Two copies of the program, same user, jobs at once: the second starts
    // while the first downloads (the same title: the same download name) or
    // converts (its FFmpeg running from the same program file). Both end
    // with a whole result and nothing to tell.
    void twoCopiesAtOnce_data()
    {
        QTest::addColumn<QString>("secondVideo");
        QTest::addColumn<QString>("secondStartsDuring");
        QTest::newRow("same title, during the transfer") << "clip02"
                                                         << "transfer";
        QTest::newRow("other title, during the conversion") << "clip03"
                                                            << "conversion";
    }
    void twoCopiesAtOnce()
    {
        QFETCH(QString, secondVideo);
        QFETCH(QString, secondStartsDuring);
        TestHttpServer server;
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("My Clip"));
        server.Route(QStringLiteral("/watch?v=clip01"), page);
        server.Route(QStringLiteral("/watch?v=clip02"), page);
        page.body = testsupport::WatchPage(QStringLiteral("Other Clip"));
        server.Route(QStringLiteral("/watch?v=clip03"), page);
        // Each transfer takes about three seconds, so that the two overlap.
        TestHttpServer::Response stream = testsupport::SlowStream(clip, clip.size() / 30 + 1, 100);
        // Halfway the first waits for the second's request: the first ends its
        // transfer while the second is in the middle of its own, however long
        // the second takes to start.
        if (secondStartsDuring == QLatin1String("transfer"))
            stream.holdAt = {clip.size() / 2};
        server.Route(QStringLiteral("/clip.mp4"), stream);
        DescribeTheClipAndRouteThrough(server);
        const auto streamRequests = [&server] {
            const QList<QByteArray> requests = server.Requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                                 [](const QByteArray &head) { return head.contains("/clip.mp4"); });
        };
        QProcess copies[2];
        const QString folders[2] = {work.filePath(QStringLiteral("first-%1/").arg(secondVideo)),
                                    work.filePath(QStringLiteral("second-%1/").arg(secondVideo))};
        const QString videos[2] = {QStringLiteral("clip01"), secondVideo};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(QDir().mkpath(folders[i]));
            if (i == 1) {
                // The first copy's start may take long on a busy machine (under Wine most).
                if (secondStartsDuring == QLatin1String("transfer")) {
                    QTRY_VERIFY_WITH_TIMEOUT(streamRequests() == 1, 60000);
                } else {
                    QTRY_VERIFY_WITH_TIMEOUT(testsupport::EncoderRunning(), 60000);
                }
            }
            copies[i].setProcessEnvironment(DriverEnvironment());
            copies[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copies[i].start(
                DriverProgram(),
                {QStringLiteral("end"), QStringLiteral("none"), folders[i], SlowWebmProfile().label, videos[i]});
            QVERIFY(copies[i].waitForStarted());
        }
        for (QProcess &copy : copies) {
            QVERIFY(copy.waitForFinished(60000));
            QCOMPARE(copy.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(copy.readAllStandardOutput()), QString());
        }
        const QString titles[2] = {QStringLiteral("My Clip"),
                                   secondVideo == QLatin1String("clip02") ? QStringLiteral("My Clip")
                                                                          : QStringLiteral("Other Clip")};
        for (int i = 0; i < 2; ++i) {
            const QString result = folders[i] + titles[i] + QStringLiteral(".webm");
            QCOMPARE(QDir(folders[i]).entryList(QDir::Files | QDir::Hidden),
                     QStringList{titles[i] + QStringLiteral(".webm")});
            QCOMPARE(testsupport::StreamKinds(result), QStringList({"audio", "video"}));
            QVERIFY(testsupport::MediaSeconds(result) > 2.5);
        }
        QCOMPARE(QDir(GetJobTempFolder()).entryList({QStringLiteral("job-*")}, QDir::Dirs), QStringList());
    }

    // A job folder whose program has gone is removed by the next job; one
    // whose program still runs is left alone.
    void abandonedJobFoldersAreRemoved()
    {
        QVERIFY(QDir().mkpath(GetJobTempFolder()));
        const QString abandoned = GetJobTempFolder() + QStringLiteral("job-abandoned/");
        const QString alive = GetJobTempFolder() + QStringLiteral("job-alive/");
        for (const QString &folder : {abandoned, alive})
            QVERIFY(QDir().mkpath(folder));
        testsupport::WriteWholeFile(abandoned + QStringLiteral("My Clip.flv"), "left by a crash");
        QProcess gone;
        gone.start(testsupport::FakeProgram().Exit(0).InstallAs(work.filePath(QStringLiteral("gone"))));
        QVERIFY(gone.waitForStarted());
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished());
        // The lock a program that ended without removing it leaves: ours, in
        // the system's form, with the ended program's id.
        QByteArray lockContent;
        {
            QLockFile sample(work.filePath(QStringLiteral("sample.lock")));
            QVERIFY(sample.tryLock(0));
            lockContent = LoadFileAsText(work.filePath(QStringLiteral("sample.lock")));
        }
        lockContent = QByteArray::number(gonePid) + lockContent.mid(lockContent.indexOf('\n'));
        testsupport::WriteWholeFile(abandoned + QStringLiteral("owner.lock"), lockContent);
        QLockFile held(alive + QStringLiteral("owner.lock"));
        QVERIFY(held.tryLock(0));

        RemoveAbandonedJobFolders();
        QVERIFY(!QFileInfo::exists(abandoned));
        QVERIFY(QFileInfo::exists(alive + QStringLiteral("owner.lock")));
        held.unlock();
        QDir(alive).removeRecursively();
    }
};

QUARRIVALE_TEST_MAIN(QuitDuringJobTest)
#include "tst_quit_during_job.moc"
