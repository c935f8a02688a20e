#include "FakeProgram.h"
#include "MediaSupport.h"
#include "ProcessList.h"
#include "SlowStream.h"
#include "TestHttpServer.h"
#include "TestProfiles.h"
#ifndef Q_OS_WIN
#include "DesktopRecorder.h"
#endif
#include "app/CompositionRoot.h"
#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/encoder/EncoderRun.h"
#include "core/job/DownloadQueue.h"
#include "core/job/FollowedPlaylists.h"
#include "core/job/QueueFile.h"
#include "core/job/SavedVideos.h"
#include "core/net/StreamTransfer.h"
#include "core/update/UpdateCheck.h"
#include "gui/CompletionSound.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

using testsupport::CompletionSoundFile;
using testsupport::FilesIn;
using testsupport::JobFoldersLeft;
using testsupport::Mp3Profile;
using testsupport::Mp4Profile;
using testsupport::TestHttpServer;

namespace {

QString Link(const QString &id)
{
    return QStringLiteral("www.youtube.com/watch?v=") + id;
}

// What youtube-dl lists of the playlist "PL1": four videos of the service,
// a private one, and a channel, which is no video.
// The playlist "Songs" with videos p1 to p<count>, a private one and a channel.
QString PlaylistAnswer(int count = 4)
{
    // The count covers the playable videos alone. With 4, the window should speak of 4 videos and
    // 1 private one, and mention the channel in neither number.
    QString entries;
    for (int i = 1; i <= count; ++i)
        entries +=
            QStringLiteral("{\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"p%1\", \"title\": \"Song %1\"}, ")
                .arg(i);
    return QStringLiteral("{\"_type\": \"playlist\", \"id\": \"PL1\", \"title\": \"Songs\", \"entries\": [") + entries
        + QStringLiteral(
               "{\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"p9\", \"title\": \"[Private video]\"}, ")
        + QStringLiteral("{\"_type\": \"url\", \"ie_key\": \"YoutubeTab\", \"id\": \"UC1\", "
                         "\"url\": \"https://www.youtube.com/channel/UC1\"}]}\n");
}

// youtube-dl's listing of the playlist: these videos, each "Song <id>".
QString ListingOf(const QString &list, const QString &title, const QStringList &ids)
{
    QStringList entries;
    for (const QString &id : ids)
        entries << QStringLiteral("{\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"%1\", \"title\": "
                                  "\"Song %1\"}")
                       .arg(id);
    return QStringLiteral("{\"_type\": \"playlist\", \"id\": \"%1\", \"title\": \"%2\", \"entries\": [%3]}\n")
        .arg(list, title, entries.join(QStringLiteral(", ")));
}

QStringList VideoIds(const QString &prefix, int from, int to)
{
    QStringList ids;
    for (int i = from; i <= to; ++i)
        ids << prefix + QString::number(i);
    return ids;
}

int ProfileIndexOf(const OutputProfile &profile)
{
    for (int index = 0; index < ProfileCount; ++index) {
        if (ProfileAt(index).label == profile.label)
            return index;
    }
    return -1;
}

QStringList Sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

QString DriverProgram()
{
    // A separate program that runs a queue in its own process, so that keptAcrossAKill can kill it
    // without ending the test.
    return testsupport::FakeProgram::ProgramPath(GetAppFolder() + QStringLiteral("queue_driver"));
}

} // namespace

// Several videos through the window: links typed or dropped, playlists, the
// queue's rows, Stop's question, the summary, and a queue kept across a kill.
class DownloadQueueTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // Made once in initTestCase and served as the video of every watch page, so the saved files
    // differ by title and profile, not by content.
    QByteArray clip;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<CompositionRoot> windows;
    // Has to exist before the window does, as a window may ask or tell something right at its
    // start.
    std::unique_ptr<testsupport::MessageRecorder> recorder;
    std::unique_ptr<testsupport::MainWindowControls> ui;
    // Belongs to the window. It dangles after windows.reset() until StartWindows looks it up
    // again.
    QListWidget *list = nullptr;
    // Filled by the interceptor set in initTestCase and emptied by init, so it holds the sounds of
    // the current test.
    QStringList soundsPlayed;
    // Ends with a slash, so tests can append a file name directly.
    QString outputFolder;
    // Counts up with each init, which also runs for each data row. No run therefore sees files, or
    // saved videos remembered by folder, of an earlier one.
    int testNumber = 0;

    // Every watch page of these ids names its clip "Clip <id>".
    void ServePages(const QStringList &ids)
    {
        for (const QString &id : ids + QStringList{QStringLiteral("p2&list=PL1")}) {
            TestHttpServer::Response page;
            page.body = testsupport::WatchPage(QStringLiteral("Clip ") + id.section(u'&', 0, 0));
            server->Route(QStringLiteral("/watch?v=") + id, page);
        }
    }

    // The clip, slowly enough for a Stop or a kill to land in its transfer.
    void ServeClip(int pauseBetweenPiecesMs)
    {
        server->Route(QStringLiteral("/clip.mp4"), testsupport::SlowStream(clip, 4096, pauseBetweenPiecesMs));
    }

    // youtube-dl: the playlist for --flat-playlist (noting each listing in
    // the file when one is named), a refusal for the video "bad", the clip
    // for any other.
    void InstallYoutubeDl(int playlistSize = 4, const QString &notedIn = {})
    {
        testsupport::FakeProgram steps;
        steps.WhenAnyArgument(QStringLiteral("--flat-playlist"));
        if (!notedIn.isEmpty())
            steps.Append(notedIn, QStringLiteral("listed\n"));
        steps.Out(PlaylistAnswer(playlistSize))
            .Exit(0)
            .End()
            .WhenLastArgumentEndsWith(QStringLiteral("v=bad"))
            .Err(QStringLiteral("ERROR: [youtube] bad: Private video\n"))
            .Exit(1)
            .End()
            .Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4"))));
        testsupport::InstallYoutubeDl(steps);
    }

    // youtube-dl's steps for a video: "bad" is refused, any other is the clip.
    testsupport::FakeProgram VideoSteps() const
    {
        testsupport::FakeProgram steps;
        steps.WhenLastArgumentEndsWith(QStringLiteral("v=bad"))
            .Err(QStringLiteral("ERROR: [youtube] bad: Private video\n"))
            .Exit(1)
            .End()
            .Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4"))));
        return steps;
    }

    // youtube-dl lists the playlist "PL1" ("Songs") with these videos, noting
    // each listing in the file when one is named.
    void InstallListing(const QStringList &ids, const QString &notedIn = {})
    {
        testsupport::FakeProgram steps;
        steps.WhenAnyArgument(QStringLiteral("--flat-playlist"));
        if (!notedIn.isEmpty())
            steps.Append(notedIn, QStringLiteral("listed\n"));
        steps.Out(ListingOf(QStringLiteral("PL1"), QStringLiteral("Songs"), ids)).Exit(0).End().Then(VideoSteps());
        testsupport::InstallYoutubeDl(steps);
    }

    // "Songs" followed into the output folder as MP3, these videos known.
    bool FollowSongs(const QStringList &known)
    {
        return FollowedPlaylists()
            .Follow({QStringLiteral("PL1"),
                     QStringLiteral("Songs"),
                     outputFolder,
                     ProfileIndexOf(Mp3Profile()),
                     0,
                     known,
                     {}})
            .isEmpty();
    }

    // The window closed and opened again, its messages gone: the next start.
    void Restart()
    {
        windows.reset();
        recorder->messages.clear();
        StartWindows();
    }

    void StartWindows()
    {
        // The new window is built before the assignment drops an old one. Tests that restart
        // therefore call windows.reset() first, so that two windows never share the settings and
        // the queue file.
        windows = std::make_unique<CompositionRoot>();
        ui = std::make_unique<testsupport::MainWindowControls>(&windows->Main());
        list = windows->Main().findChild<QListWidget *>(QStringLiteral("lstQueue"));
        // Set by hand each time, since init removes the settings and the folder changes with every
        // test.
        ui->edOutputDir->setText(outputFolder);
        ui->ComboBox1->setCurrentText(Mp3Profile().label);
    }

    void Download(const QString &text)
    {
        // Replaces what the box holds. An empty text is meaningful too: with rows still waiting,
        // the click goes on with them.
        ui->edURL->setText(text);
        QTest::mouseClick(ui->btnDownload, Qt::LeftButton);
    }

    QStringList RowTexts() const
    {
        // Reads what a screen reader is told. severalLinksOneRefused checks that a row's visible
        // text is the same.
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->data(Qt::AccessibleTextRole).toString();
        return texts;
    }

    // Waits for the queue's summary, once the window has no video in hand.
    bool WaitForSummary(int count = 1)
    {
        // Counts every message since init, not summaries as such. A test that expects another
        // message first, or a second queue, has to pass 2.
        return QTest::qWaitFor([this, count] { return recorder->messages.size() >= count; }, 120000);
    }

    // The window's height while the queue is hidden. The menu bar's share is asked for, as it
    // depends on the style and font.
    int BareHeight() const { return 377 + windows->Main().menuBar()->sizeHint().height(); }

private slots:
    void initTestCase()
    {
        // A failed check here ends the whole run, as no test could work without the folder, the
        // encoder or the clip.
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
        QCOMPARE(testsupport::PrepareForWholeJobs(), CompletionSoundFile());
        // The lambda holds this object, so cleanupTestCase takes it out again before the object
        // goes.
        SetSoundInterceptor([this](const QString &path) { soundsPlayed << path; });
    }

    void init()
    {
        // Comes before the window is built, so that it starts without the choices, followed
        // playlists or queue of the test before.
        testsupport::RemoveSettings();
        outputFolder = work.filePath(QStringLiteral("out%1/").arg(++testNumber));
        QVERIFY(QDir().mkpath(outputFolder));
        // Pages, clip and youtube-dl's answer all refer to this server, so it is made before any
        // of them.
        server = std::make_unique<TestHttpServer>();
        testsupport::RouteWebThrough(server->ProxyAddress());
        // Hosts named in this variable bypass the proxy. If it were set on the machine, requests
        // could miss the test server.
        qunsetenv("no_proxy");
        ServePages({"a1", "b2", "c3", "bad", "p1", "p2", "p3", "p4", "clip01"});
        ServeClip(0);
        InstallYoutubeDl();
        soundsPlayed.clear();
        // The recorder comes before StartWindows, so that nothing said during the start is lost.
        recorder = std::make_unique<testsupport::MessageRecorder>();
        StartWindows();
        // The tests use the list without checking it; a renamed widget should fail here, not crash
        // later.
        QVERIFY(list);
    }

    void cleanup()
    {
        // The window goes first, while the server and recorder it may still use are alive.
        windows.reset();
        recorder.reset();
        server.reset();
        // An encoder left over from a stopped or failed test would otherwise run on into the next
        // one.
        KillProcessesByPath(GetEncoderProgram());
    }

    void cleanupTestCase() { SetSoundInterceptor({}); }

    // Three links on two lines, the second refused: the queue shows below
    // the controls, goes on past the failure, and ends with one summary and
    // one sound; the window is then as before.
    void severalLinksOneRefused()
    {
#ifndef Q_OS_WIN
        testsupport::DesktopRecorder desktop;
        QVERIFY2(desktop.Listen(), "no session bus");
#endif
        QVERIFY(list->isHidden());
        QCOMPARE(windows->Main().height(), BareHeight());
        Download(Link("a1") + QStringLiteral("\n  youtu.be/bad ") + Link("c3") + QStringLiteral(" ") + Link("a1"));
        QVERIFY(!list->isHidden());
        QCOMPARE(list->accessibleName(), QStringLiteral("Queue"));
        QVERIFY(windows->Main().height() > BareHeight() + 100);
        QCOMPARE(ui->edURL->text(), QString());
        QCOMPARE(list->count(), 3);
        QCOMPARE(RowTexts().last(), QStringLiteral("http://www.youtube.com/watch?v=c3 \u2014 waiting"));
        QCOMPARE(list->item(2)->text(), RowTexts().last());
        // The row in hand tells its share, under the title youtube-dl named.
        QVERIFY(QTest::qWaitFor([this] { return RowTexts().value(0).startsWith(QStringLiteral("Clip a1 \u2014 ")); },
                                60000));
        QVERIFY(list->item(0)->font().bold());
        QVERIFY(!list->item(2)->font().bold());
        QVERIFY(ui->btnDownload->isEnabled());

        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(),
                 QStringList{QStringLiteral("2 of 3 videos saved.\n\nClip bad: Error: [youtube] bad: Private video")});
        QCOMPARE(recorder->messages.first().icon, MessageIcon::Warning);
        QCOMPARE(soundsPlayed, QStringList{CompletionSoundFile()});
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip a1.mp3", "Clip c3.mp3"}));
        QTRY_VERIFY(list->isHidden());
        QCOMPARE(windows->Main().height(), BareHeight());
        QCOMPARE(LoadQueue(windows->Main().QueueFile()).entries, QList<QueueEntry>());
        QCOMPARE(JobFoldersLeft(), QString());
#ifndef Q_OS_WIN
        // The window was not in front: the desktop says the same.
        QTRY_COMPARE(desktop.notices.size(), 1);
        QCOMPARE(desktop.notices.first().summary, QStringLiteral("2 of 3 videos saved."));
        QCOMPARE(desktop.notices.first().body, QStringLiteral("Clip bad: Error: [youtube] bad: Private video"));
#endif
    }

    // Each row keeps the profile it was queued with; links added while the
    // queue runs go to its end. A saved row opens its folder.
    void profilePerRowAndLinksAdded()
    {
        ServeClip(20);
        Download(Link("a1") + QStringLiteral(" ") + Link("b2"));
        QVERIFY(QTest::qWaitFor([this] { return ui->ProgressBar1->value() > 0; }, 30000));
        ui->ComboBox1->setCurrentText(Mp4Profile().label);
        QVERIFY(ui->btnDownload->isEnabled());
        Download(Link("c3"));
        QCOMPARE(list->count(), 3);
        QVERIFY(QTest::qWaitFor([this] { return RowTexts().value(0).endsWith(QStringLiteral(" saved")); }, 60000));
        testsupport::OpenedUrls opened;
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.urls, QList<QUrl>());
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.urls.size(), 1);
        QCOMPARE(QDir(opened.urls.first().toLocalFile()), QDir(outputFolder));
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{QStringLiteral("3 of 3 videos saved.")});
        QCOMPARE(recorder->messages.first().icon, MessageIcon::Information);
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip a1.mp3", "Clip b2.mp3", "Clip c3.mp4"}));
        QCOMPARE(testsupport::StreamKinds(outputFolder + QStringLiteral("Clip c3.mp4")),
                 (QStringList{"audio", "video"}));
    }

    // Stop ends the video in hand and asks about the rest: Yes keeps them
    // waiting until Download; No goes on with the next.
    void stopAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << "Yes";
        QTest::newRow("no") << "No";
    }
    void stopAsks()
    {
        QFETCH(QString, answer);
        ServeClip(20);
        recorder->answer = answer;
        Download(Link("a1") + QStringLiteral(" ") + Link("b2"));
        QVERIFY(QTest::qWaitFor([this] { return ui->ProgressBar1->value() > 0; }, 30000));
        QTest::mouseClick(ui->btnStop, Qt::LeftButton);
        QCOMPARE(recorder->questions, QStringList{QStringLiteral("Stop the whole queue?")});
        if (answer == QLatin1String("Yes")) {
            QVERIFY(QTest::qWaitFor([this] { return !windows->Main().Busy(); }, 30000));
            QTest::qWait(300);
            QVERIFY(!windows->Main().Busy());
            QCOMPARE(RowTexts(),
                     (QStringList{QStringLiteral("Clip a1 \u2014 stopped"),
                                  QStringLiteral("http://www.youtube.com/watch?v=b2 \u2014 waiting")}));
            // No row is in hand any more.
            QVERIFY(!list->item(0)->font().bold());
            QVERIFY(!ui->btnStop->isEnabled());
            QVERIFY(ui->btnDownload->isEnabled());
            QCOMPARE(recorder->Texts(), QStringList());
            // Download with nothing new goes on with the rest.
            Download(QString());
        }
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{QStringLiteral("1 of 2 videos saved.")});
        QCOMPARE(FilesIn(outputFolder), QStringList{"Clip b2.mp3"});
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // Delete takes waiting rows out, never the one in hand.
    void deleteRemovesWaitingRows()
    {
        ServeClip(20);
        Download(Link("a1") + QStringLiteral(" ") + Link("b2") + QStringLiteral(" ") + Link("c3"));
        QVERIFY(QTest::qWaitFor([this] { return ui->ProgressBar1->value() > 0; }, 30000));
        list->setFocus();
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 2);
        QCOMPARE(RowTexts().last(), QStringLiteral("http://www.youtube.com/watch?v=b2 \u2014 waiting"));
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{QStringLiteral("2 of 2 videos saved.")});
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip a1.mp3", "Clip b2.mp3"}));
    }

    // A playlist's page among other links names no video of its own: it is
    // left out with a word, the videos go into the queue.
    void playlistPageAmongLinks()
    {
        Download(Link("a1") + QStringLiteral(" www.youtube.com/playlist?list=PL9x ") + Link("b2"));
        QCOMPARE(recorder->Texts(),
                 QStringList{QStringLiteral(
                     "1 playlist pages were left out: paste a playlist's page alone to save its videos.")});
        QCOMPARE(list->count(), 2);
        QVERIFY(WaitForSummary(2));
        QCOMPARE(recorder->Texts().last(), QStringLiteral("2 of 2 videos saved."));
    }

    // A link into a playlist asks what to take; a playlist's own page takes
    // it whole. "This video" is the single video of today, without a queue.
    void playlists_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("files");
        const QString watch = QStringLiteral("https://www.youtube.com/watch?v=p2&list=PL1&index=2");
        const QStringList question{QStringLiteral(
            "This video is part of a playlist of 4 videos. 1 private or deleted videos of it are left out.")};
        const QStringList all{"Clip p1.mp3", "Clip p2.mp3", "Clip p3.mp3", "Clip p4.mp3"};
        QTest::newRow("whole playlist") << watch << "Whole playlist" << question << all;
        QTest::newRow("this video") << Link("p2") + "&list=PL1"
                                    << "This video" << question << QStringList{"Clip p2.mp3"};
        QTest::newRow("cancel") << watch << "Cancel" << question << QStringList();
        QTest::newRow("playlist page")
            << "www.youtube.com/playlist?list=PL1"
            << "Whole playlist"
            << QStringList{QStringLiteral(
                   "This playlist holds 4 videos. 1 private or deleted videos of it are left out.")}
            << all;
    }
    void playlists()
    {
        QFETCH(QString, link);
        QFETCH(QString, answer);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, files);
        recorder->answer = answer;
        Download(link);
        QVERIFY(QTest::qWaitFor([this] { return !recorder->questions.isEmpty() || windows->Main().Busy(); }, 30000));
        QVERIFY(QTest::qWaitFor([this] { return !windows->Main().Busy(); }, 120000));
        // A page asks nothing, so it tells what it left out.
        const bool pageTells = questions.isEmpty();
        if (files.size() > 1)
            QVERIFY(WaitForSummary(pageTells ? 2 : 1));
        QTest::qWait(200);
        QCOMPARE(recorder->questions, questions);
        QCOMPARE(FilesIn(outputFolder), files);
        if (files.size() > 1) {
            QStringList told{QStringLiteral("4 of 4 videos saved.")};
            if (pageTells)
                told.prepend(QStringLiteral("1 private or deleted videos of it are left out."));
            QCOMPARE(recorder->Texts(), told);
        } else {
            // The one video as today: no queue, no summary.
            QCOMPARE(recorder->Texts(), QStringList());
            QCOMPARE(soundsPlayed.size(), files.size());
            QVERIFY(list->isHidden());
        }
        QVERIFY(ui->btnDownload->isEnabled());
        QVERIFY(!ui->btnStop->isEnabled());
    }

    // A playlist whose videos were saved in this folder, as this kind of
    // file, before: the question names how many and offers only the new ones
    // first; what is saved is remembered. A single video is never skipped.
    void savedVideosOfAPlaylist_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("p3Deleted"); // remembered with its file, which is gone
        const QString watch = QStringLiteral("https://www.youtube.com/watch?v=p2&list=PL1&index=2");
        const QString asked = QStringLiteral("This video is part of a playlist of 4 videos. 2 of them are already "
                                             "saved in this folder. 1 private or deleted videos of it are left out.");
        QTest::newRow("only new videos") << watch << Mp3Profile().label << "Only new videos" << asked
                                         << QStringList{"Clip p2.mp3", "Clip p4.mp3"} << false;
        QTest::newRow("all videos") << watch << Mp3Profile().label << "All videos" << asked
                                    << QStringList{"Clip p1.mp3", "Clip p2.mp3", "Clip p3.mp3", "Clip p4.mp3"} << false;
        QTest::newRow("this video, saved before") << Link("p1") + "&list=PL1" << Mp3Profile().label << "This video"
                                                  << asked << QStringList{"Clip p1.mp3"} << false;
        QTest::newRow("saved as another kind of file")
            << watch << Mp4Profile().label << "Cancel"
            << "This video is part of a playlist of 4 videos. 1 private or deleted videos of it are left out."
            << QStringList() << false;
        QTest::newRow("playlist page")
            << "www.youtube.com/playlist?list=PL1" << Mp3Profile().label << "Only new videos"
            << "This playlist holds 4 videos. 2 of them are already saved in this folder. 1 private or deleted videos "
               "of it are left out."
            << QStringList{"Clip p2.mp3", "Clip p4.mp3"} << false;
        // Saved before, but its file deleted since: new again.
        QTest::newRow("one of them deleted since")
            << watch << Mp3Profile().label << "Only new videos"
            << "This video is part of a playlist of 4 videos. 1 of them are already saved in this folder. 1 private "
               "or deleted videos of it are left out."
            << QStringList{"Clip p1.mp3", "Clip p2.mp3", "Clip p3.mp3", "Clip p4.mp3"} << true;
    }
    void savedVideosOfAPlaylist()
    {
        QFETCH(QString, link);
        QFETCH(QString, profile);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, files);
        QFETCH(bool, p3Deleted);
        SavedVideos saved;
        for (const QString &id : {QStringLiteral("p1"), QStringLiteral("p3")}) {
            // Noted as earlier versions did, or with the file it was saved as.
            const QString file =
                p3Deleted ? outputFolder + QStringLiteral("Clip ") + id + QStringLiteral(".mp3") : QString();
            if (p3Deleted && id == QLatin1String("p1"))
                testsupport::WriteWholeFile(file, "ID3");
            QCOMPARE(saved.Remember(outputFolder, id, QStringLiteral("mp3"), file), QString());
        }
        ServePages({QStringLiteral("p1&list=PL1")});
        ui->ComboBox1->setCurrentText(profile);
        recorder->answer = answer;
        Download(link);
        QVERIFY(QTest::qWaitFor([this] { return !recorder->questions.isEmpty(); }, 30000));
        QVERIFY(QTest::qWaitFor([this] { return !windows->Main().Busy(); }, 120000));
        if (files.size() > 1)
            QVERIFY(WaitForSummary());
        QCOMPARE(recorder->questions, QStringList{question});
        // "Only new videos" comes first when some are saved.
        const bool offersNew = question.contains(QLatin1String("already"));
        QCOMPARE(recorder->defaults, QList<int>{offersNew && !link.contains(QLatin1String("playlist?")) ? 1 : 0});
        QCOMPARE(FilesIn(outputFolder), files);
        if (profile == Mp3Profile().label && !files.isEmpty()) {
            QSet<QString> remembered{QStringLiteral("p1"), QStringLiteral("p3")};
            for (const QString &file : files)
                remembered.insert(file.mid(5, 2));
            QCOMPARE(saved.In(outputFolder, QStringLiteral("mp3")), remembered);
        }
    }

    // Rows queued from the box keep the window's part of the video, and are
    // saved as that part; a playlist's rows are saved whole.
    void rowsKeepTheirPart()
    {
        auto *from = windows->Main().findChild<QLineEdit *>(QStringLiteral("edFrom"));
        auto *to = windows->Main().findChild<QLineEdit *>(QStringLiteral("edTo"));
        QVERIFY(from && to);
        QCOMPARE(from->accessibleName(), QStringLiteral("From"));
        QCOMPARE(to->accessibleName(), QStringLiteral("To"));
        from->setText(QStringLiteral("0:01"));
        to->setText(QStringLiteral("2"));
        Download(Link(QStringLiteral("a1")) + u' ' + Link(QStringLiteral("b2")));
        QCOMPARE(windows->Main().Queue().Entries().size(), 2);
        for (const QueueEntry &entry : windows->Main().Queue().Entries())
            QCOMPARE(entry.partFrom + u'-' + entry.partTo, QStringLiteral("0:01-2"));
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts().last(), QStringLiteral("2 of 2 videos saved."));
        QVERIFY(std::abs(testsupport::MediaSeconds(outputFolder + QStringLiteral("Clip a1.mp3")) - 1.0) <= 0.05);
        // A part is not the video: a playlist holding it does not count it as saved.
        QCOMPARE(SavedVideos().In(outputFolder, QStringLiteral("mp3")), QSet<QString>());

        recorder->answer = QStringLiteral("Whole playlist");
        Download(QStringLiteral("www.youtube.com/playlist?list=PL1"));
        QVERIFY(QTest::qWaitFor([this] { return windows->Main().Queue().Entries().size() > 2; }, 30000));
        for (const QueueEntry &entry : windows->Main().Queue().Entries().mid(2))
            QVERIFY(entry.partFrom.isEmpty() && entry.partTo.isEmpty());
        QVERIFY(WaitForSummary(2));
        QCOMPARE(SavedVideos().In(outputFolder, QStringLiteral("mp3")), (QSet<QString>{"p1", "p2", "p3", "p4"}));
    }

    // "Follow this playlist": its videos of now are known; one it gains is
    // queued by the next check (at start, and the daily one) with the
    // choices it was followed with, and the summary names the playlist. The
    // settings list it, and stop following it there.
    void followedPlaylistGainsAVideo()
    {
        recorder->answer = QStringLiteral("This video");
        recorder->tick = true;
        Download(Link(QStringLiteral("p2")) + QStringLiteral("&list=PL1"));
        QVERIFY(QTest::qWaitFor([this] { return !recorder->questions.isEmpty(); }, 30000));
        QVERIFY(QTest::qWaitFor([this] { return !windows->Main().Busy(); }, 120000));
        QCOMPARE(recorder->checkBoxes, QStringList{QStringLiteral("Follow this playlist")});
        QList<FollowedPlaylist> followed = FollowedPlaylists().List();
        QCOMPARE(followed.size(), 1);
        QCOMPARE(followed[0].id, QStringLiteral("PL1"));
        QCOMPARE(followed[0].title, QStringLiteral("Songs"));
        QCOMPARE(followed[0].folder, outputFolder);
        QCOMPARE(followed[0].known, (QStringList{"p1", "p2", "p3", "p4"}));
        QCOMPARE(FilesIn(outputFolder), QStringList{"Clip p2.mp3"});

        // The playlist gains p5; the window's profile has changed since.
        InstallYoutubeDl(5);
        ServePages({QStringLiteral("p5")});
        windows.reset();
        StartWindows();
        ui->ComboBox1->setCurrentText(Mp4Profile().label);
        QVERIFY(WaitForSummary());
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip p2.mp3", "Clip p5.mp3"}));
        QCOMPARE(recorder->Texts().last(),
                 QStringLiteral("1 of 1 videos saved.\nNew videos of followed playlists: Songs"));
        QCOMPARE(FollowedPlaylists().List()[0].known, (QStringList{"p1", "p2", "p3", "p4", "p5"}));
        // The daily check finds nothing more. It has ended once the next
        // may begin (a second listing); nothing was queued by then.
        const QString listings = work.filePath(QStringLiteral("listings-%1").arg(testNumber));
        InstallYoutubeDl(5, listings);
        windows->Main().CheckFollowedPlaylists();
        QVERIFY(QTest::qWaitFor(
            [&] {
                windows->Main().CheckFollowedPlaylists();
                return testsupport::ReadWholeFile(listings).count("listed") >= 2;
            },
            30000));
        QVERIFY(!windows->Main().Busy());
        QCOMPARE(recorder->Texts().size(), 1);

        windows->Settings().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows->Settings()));
        auto *listed = windows->Settings().findChild<QListWidget *>(QStringLiteral("lstFollowed"));
        auto *unfollow = windows->Settings().findChild<QPushButton *>(QStringLiteral("btnUnfollow"));
        QVERIFY(listed && unfollow);
        QCOMPARE(listed->accessibleName(), QStringLiteral("Followed playlists"));
        QCOMPARE(listed->count(), 1);
        QCOMPARE(
            listed->item(0)->text(),
            QStringLiteral("Songs \u2013 %1, into %2").arg(Mp3Profile().label, QDir::toNativeSeparators(outputFolder)));
        QVERIFY(!unfollow->isEnabled());
        listed->setCurrentRow(0);
        QTest::mouseClick(unfollow, Qt::LeftButton);
        QCOMPARE(listed->count(), 0);
        QCOMPARE(FollowedPlaylists().List(), QList<FollowedPlaylist>());
    }

    // A followed video is done with once it is saved. One that fails is
    // queued again by the next checks; at the third it is named in the
    // summary, and then left alone.
    void followedVideoThatFails()
    {
        windows.reset();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        InstallListing(VideoIds("p", 1, 5) << QStringLiteral("bad"));
        ServePages({"p5", "p6"});
        StartWindows();
        QVERIFY(WaitForSummary());
        const QString failed = QStringLiteral("\n\nClip bad: Error: [youtube] bad: Private video");
        QCOMPARE(recorder->Texts(),
                 QStringList{"1 of 2 videos saved.\nNew videos of followed playlists: Songs" + failed});
        QCOMPARE(FollowedPlaylists().List().value(0).known, VideoIds("p", 1, 5));
        QCOMPARE(FollowedPlaylists().List().value(0).failures, (QMap<QString, int>{{QStringLiteral("bad"), 1}}));
        for (const QString &named :
             {QString(), QStringLiteral("\nFailed at 3 checks and not queued again: Clip bad")}) {
            Restart();
            QVERIFY(WaitForSummary());
            QCOMPARE(recorder->Texts(),
                     QStringList{"0 of 1 videos saved.\nNew videos of followed playlists: Songs" + named + failed});
        }
        QCOMPARE(FollowedPlaylists().List().value(0).failures, (QMap<QString, int>{{QStringLiteral("bad"), 3}}));
        // The next check queues only what the playlist has gained.
        InstallListing(VideoIds("p", 1, 6) << QStringLiteral("bad"));
        Restart();
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{"1 of 1 videos saved.\nNew videos of followed playlists: Songs"});
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip p5.mp3", "Clip p6.mp3"}));
    }

    // A playlist that gained more than one check queues (64 videos): the
    // videos queued are not done with until saved, the rest are not either;
    // the next check brings the rest (and not the ones still in the queue).
    void followedPlaylistGainsMoreThanACheckTakes()
    {
        windows.reset();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        testsupport::FakeProgram steps;
        steps.WhenAnyArgument(QStringLiteral("--flat-playlist"))
            .Out(ListingOf(QStringLiteral("PL1"), QStringLiteral("Songs"), VideoIds("p", 1, 68)))
            .Exit(0)
            .End()
            .Sleep(60);
        testsupport::InstallYoutubeDl(steps);
        StartWindows();
        QTRY_COMPARE_WITH_TIMEOUT(windows->Main().Queue().Entries().size(), qsizetype(50), 30000);
        QCOMPARE(FollowedPlaylists().List().value(0).known, VideoIds("p", 1, 4));
        windows->Main().CheckFollowedPlaylists();
        QTRY_COMPARE_WITH_TIMEOUT(windows->Main().Queue().Entries().size(), qsizetype(64), 30000);
        QStringList queued;
        for (const QueueEntry &entry : windows->Main().Queue().Entries())
            queued << entry.link.section(u'=', -1);
        QCOMPARE(queued, VideoIds("p", 5, 68));
    }

    // A followed video the person stopped, or took out of the queue, is the
    // person's choice: done with, never queued again.
    void followedVideoStoppedOrTakenOut()
    {
        windows.reset();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        InstallListing(VideoIds("p", 1, 7));
        ServePages({"p5", "p6", "p7"});
        ServeClip(20);
        recorder->answer = QStringLiteral("No");
        StartWindows();
        QVERIFY(QTest::qWaitFor([this] { return ui->ProgressBar1->value() > 0; }, 30000));
        QCOMPARE(list->count(), 3);
        list->setFocus();
        list->clearSelection();
        list->item(2)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 2);
        QTest::mouseClick(ui->btnStop, Qt::LeftButton);
        QCOMPARE(recorder->questions, QStringList{QStringLiteral("Stop the whole queue?")});
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{"1 of 2 videos saved.\nNew videos of followed playlists: Songs"});
        QCOMPARE(FilesIn(outputFolder), QStringList{"Clip p6.mp3"});
        QCOMPARE(Sorted(FollowedPlaylists().List().value(0).known), VideoIds("p", 1, 7));
        QCOMPARE(FollowedPlaylists().List().value(0).failures, (QMap<QString, int>()));
    }

    // Stop following while a check lists the playlist: it stays unfollowed,
    // and what the listing brought is not queued. The next playlist of the
    // check goes on as usual.
    void unfollowedDuringACheck()
    {
        windows.reset();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        const FollowedPlaylist others{QStringLiteral("PL2"),
                                      QStringLiteral("Others"),
                                      outputFolder,
                                      ProfileIndexOf(Mp3Profile()),
                                      0,
                                      {QStringLiteral("q1")},
                                      {}};
        QCOMPARE(FollowedPlaylists().Follow(others), QString());
        // What the file holds once "Songs" is no longer followed (by the
        // settings dialog, or another running copy), written while it is listed.
        const QString unfollowed =
            QStringLiteral("{\"format\": \"quarrivale-followed-playlists\", \"version\": 1, \"playlists\": "
                           "[{\"id\": \"PL2\", \"title\": \"Others\", \"folder\": \"%1\", \"profile\": %2, "
                           "\"volume\": 0, \"known\": [\"q1\"]}]}")
                .arg(QString(outputFolder).replace(u'\\', QStringLiteral("\\\\")))
                .arg(ProfileIndexOf(Mp3Profile()));
        testsupport::FakeProgram steps;
        steps.WhenLastArgumentEndsWith(QStringLiteral("list=PL1"))
            .Write(FollowedPlaylists::DefaultPath(), unfollowed)
            .Out(ListingOf(QStringLiteral("PL1"), QStringLiteral("Songs"), VideoIds("p", 1, 5)))
            .Exit(0)
            .End()
            .WhenLastArgumentEndsWith(QStringLiteral("list=PL2"))
            .Out(ListingOf(QStringLiteral("PL2"), QStringLiteral("Others"), VideoIds("q", 1, 2)))
            .Exit(0)
            .End()
            .Then(VideoSteps());
        testsupport::InstallYoutubeDl(steps);
        ServePages({"p5", "q2"});
        StartWindows();
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{"1 of 1 videos saved.\nNew videos of followed playlists: Others"});
        QCOMPARE(FilesIn(outputFolder), QStringList{"Clip q2.mp3"});
        FollowedPlaylist seen = others;
        seen.known << QStringLiteral("q2");
        QCOMPARE(FollowedPlaylists().List(), QList<FollowedPlaylist>{seen});
    }

    // The followed playlists are listed at start and then every day while the
    // program runs, with the update notice off too.
    void followedPlaylistsAreListedEveryDay()
    {
        windows.reset();
        testsupport::WriteSettingsFile("cbxNotifyOnNewVersion=dword:0\n");
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        const QString listed = work.filePath(QStringLiteral("listed%1.txt").arg(testNumber));
        InstallListing(VideoIds("p", 1, 4), listed);
        ServePages({"p5", "p6"});
        const int usual = FollowedCheckIntervalMs();
        const auto restore = qScopeGuard([usual] { FollowedCheckIntervalMs() = usual; });
        FollowedCheckIntervalMs() = 1000;
        StartWindows();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::ReadWholeFile(listed), QByteArray("listed\n"), 30000);
        // The playlist gains a video, and then another.
        InstallListing(VideoIds("p", 1, 5), listed);
        QVERIFY(WaitForSummary());
        InstallListing(VideoIds("p", 1, 6), listed);
        QVERIFY(WaitForSummary(2));
        QCOMPARE(recorder->Texts(), QStringList(2, "1 of 1 videos saved.\nNew videos of followed playlists: Songs"));
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip p5.mp3", "Clip p6.mp3"}));
    }

    // While the window's own video is under way, the day's check waits: the
    // queue would share its bar. It comes once that video has ended.
    void followedCheckWaitsForTheWindowsVideo()
    {
        windows.reset();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        const QString listed = work.filePath(QStringLiteral("listed%1.txt").arg(testNumber));
        InstallListing(VideoIds("p", 1, 4), listed);
        ServePages({"p5"});
        const int usual = FollowedCheckIntervalMs();
        const auto restore = qScopeGuard([usual] { FollowedCheckIntervalMs() = usual; });
        FollowedCheckIntervalMs() = 200;
        StartWindows();
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::ReadWholeFile(listed).isEmpty(), 30000);
        // The playlist gains a video; the window's video takes seconds.
        testsupport::FakeProgram steps;
        steps.WhenAnyArgument(QStringLiteral("--flat-playlist"))
            .Append(listed, QStringLiteral("listed\n"))
            .Out(ListingOf(QStringLiteral("PL1"), QStringLiteral("Songs"), VideoIds("p", 1, 5)))
            .Exit(0)
            .End()
            .Sleep(3)
            .Then(VideoSteps());
        testsupport::InstallYoutubeDl(steps);
        const QByteArray before = testsupport::ReadWholeFile(listed);
        QByteArray atItsEnd;
        connect(&windows->Main(), &MainWindow::JobFinished, this,
                [&atItsEnd, listed] { atItsEnd = testsupport::ReadWholeFile(listed); });
        Download(Link(QStringLiteral("a1")));
        QVERIFY(windows->Main().Job().running);
        QVERIFY(WaitForSummary());
        QCOMPARE(atItsEnd, before);
        QCOMPARE(recorder->Texts(), QStringList{"1 of 1 videos saved.\nNew videos of followed playlists: Songs"});
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip a1.mp3", "Clip p5.mp3"}));
    }

    // The followed playlists' file: one that cannot be opened is left as it
    // is, one that is damaged is set aside; either is told once.
    void followedPlaylistsFileTroubles_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("cannot be opened") << true;
        QTest::newRow("damaged") << false;
    }
    void followedPlaylistsFileTroubles()
    {
        QFETCH(bool, unreadable);
#ifdef Q_OS_WIN
        if (unreadable)
            QSKIP("A file that its owner may not read is made otherwise on Windows");
#endif
        windows.reset();
        const QString path = FollowedPlaylists::DefaultPath();
        QVERIFY(FollowSongs(VideoIds("p", 1, 4)));
        const QByteArray content =
            unreadable ? testsupport::ReadWholeFile(path) : QByteArray("{\"format\": \"quarrivale-followed-pla");
        testsupport::WriteWholeFile(path, content);
#ifndef Q_OS_WIN
        std::optional<testsupport::FilePermissionsEnforced> enforced;
        if (unreadable) {
            enforced.emplace();
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
#endif
        StartWindows();
        QTRY_COMPARE(recorder->messages.size(), 1);
        windows->Main().CheckFollowedPlaylists();
        const QString native = QDir::toNativeSeparators(path);
        if (unreadable) {
            QCOMPARE(recorder->Texts(),
                     QStringList{"The file " + native
                                 + " cannot be opened: Permission denied. Quarrivale leaves it as it "
                                   "is and uses it again once it can be opened."});
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(testsupport::ReadWholeFile(path), content);
            return;
        }
        const QStringList aside =
            QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QFileInfo(path).absolutePath() + u'/' + aside.first();
        QCOMPARE(recorder->Texts(),
                 QStringList{"The file " + native + " could not be read. It was set aside as "
                             + QDir::toNativeSeparators(asidePath) + ", and a new one begun."});
        QCOMPARE(testsupport::ReadWholeFile(asidePath), content);
        QFile::remove(asidePath);
    }

    // Reading a long playlist shows on the bar, and Stop ends it: nothing is
    // queued, nothing told.
    void stopWhileReadingAPlaylist()
    {
        testsupport::FakeProgram()
            .WhenAnyArgument(QStringLiteral("--flat-playlist"))
            .Sleep(60)
            .End()
            .InstallAs(GetAppFolder() + QStringLiteral("ytdl/youtube-dl"));
        Download(QStringLiteral("www.youtube.com/playlist?list=PL1"));
        QVERIFY(windows->Main().Busy());
        QVERIFY(!ui->btnDownload->isEnabled());
        QVERIFY(ui->btnStop->isEnabled());
        QCOMPARE(ui->stProgressInfo->text(), QStringLiteral("Reading the playlist..."));
        QVERIFY(!ui->stProgressInfo->isHidden());
        QTest::mouseClick(ui->btnStop, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !windows->Main().Busy(); }, 20000));
        QVERIFY(ui->btnDownload->isEnabled());
        QVERIFY(!ui->btnStop->isEnabled());
        QVERIFY(ui->stProgressInfo->isHidden());
        QTest::qWait(200);
        QCOMPARE(recorder->Texts(), QStringList());
        QCOMPARE(recorder->questions, QStringList());
        QVERIFY(list->isHidden());
    }

    // The program killed during the second video: the next start offers the
    // rest, and Continue saves them; the killed one starts from its beginning.
    void keptAcrossAKill()
    {
        windows.reset();
        ServeClip(20);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(DriverProgram(), {outputFolder, Mp3Profile().label, Link("a1"), Link("b2"), Link("c3")});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        // Its lines end as its system's do.
        QByteArray said;
        const bool toldOrEnded = QTest::qWaitFor(
            [&] {
                said += program.readAllStandardOutput();
                return said.contains("second") || program.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(toldOrEnded && said.contains("second"), said.constData());
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        KillProcessesByPath(GetEncoderProgram());
        QCOMPARE(FilesIn(outputFolder).filter(QStringLiteral(".mp3")), QStringList{"Clip a1.mp3"});

        recorder->answer = QStringLiteral("Continue");
        StartWindows();
        QTRY_COMPARE(recorder->questions,
                     QStringList{QStringLiteral("2 videos were left in the queue. Continue them?")});
        QVERIFY(WaitForSummary());
        QCOMPARE(recorder->Texts(), QStringList{QStringLiteral("2 of 2 videos saved.")});
        QCOMPARE(FilesIn(outputFolder), (QStringList{"Clip a1.mp3", "Clip b2.mp3", "Clip c3.mp3"}));
    }

    // At the start: a kept queue declined is gone; a damaged file is set
    // aside and told of.
    void keptQueueAtStart_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::newRow("discarded") << QByteArray(
            "{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": ["
            "{\"link\": \"http://www.youtube.com/watch?v=a1\", \"state\": \"saved\"},"
            "{\"link\": \"http://www.youtube.com/watch?v=b2\", \"state\": \"converting\"}]}")
                                   << "Discard"
                                   << "1 video was left in the queue. Continue it?"
                                   << "";
        QTest::newRow("damaged") << QByteArray("{\"format\": \"quarrivale-queue\", \"vers") << ""
                                 << ""
                                 << "The queue kept from the last run could not be read. It was set aside as %1.";
    }
    void keptQueueAtStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, message);
        windows.reset();
        QDir().mkpath(QFileInfo(QueueFilePath()).absolutePath());
        testsupport::WriteWholeFile(QueueFilePath(), file);
        recorder->answer = answer;
        StartWindows();
        // Offered from the event loop once the window is up: a question, or word of the damage.
        QVERIFY(
            QTest::qWaitFor([this] { return !recorder->questions.isEmpty() || !recorder->messages.isEmpty(); }, 30000));
        QCOMPARE(recorder->questions, question.isEmpty() ? QStringList() : QStringList{question});
        QVERIFY(!windows->Main().Busy());
        QVERIFY(list->isHidden());
        // The file of earlier versions is taken once and gone.
        QVERIFY(!QFileInfo::exists(QueueFilePath()));
        QCOMPARE(LoadQueue(windows->Main().QueueFile()).entries, QList<QueueEntry>());
        if (message.isEmpty()) {
            QCOMPARE(recorder->Texts(), QStringList());
            return;
        }
        const QStringList aside =
            QDir(QFileInfo(QueueFilePath()).absolutePath())
                .entryList({QFileInfo(QueueFilePath()).fileName() + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QFileInfo(QueueFilePath()).absolutePath() + u'/' + aside.first();
        QCOMPARE(recorder->Texts(), QStringList{message.arg(QDir::toNativeSeparators(asidePath))});
        QCOMPARE(testsupport::ReadWholeFile(asidePath), file);
        QFile::remove(asidePath);
    }
};

QUARRIVALE_TEST_MAIN(DownloadQueueTest)
#include "tst_download_queue.moc"
