/*
 * Runs whole download jobs through the real main window and checks what they leave: the output
 * file, the messages, the sound, the job folders and the controls. The web is a local
 * TestHttpServer reached as a proxy, youtube-dl is a fake program that names the server's clip,
 * and the encoder is the real one unless a test swaps it. For each row init() builds server,
 * recorder and windows in that order, a test changes what it needs, and Download() clicks and
 * spins the event loop until the job ends. During objects act from inside that loop, at a chosen
 * moment of the job. A test that swaps the encoder has to put the real one back itself, as neither
 * init() nor cleanup() does.
 */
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
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/encoder/EncoderRun.h"
#include "core/job/JobControl.h"
#include "core/job/JobFolder.h"
#include "core/net/StreamTransfer.h"
#include "core/text/LanguagePack.h"
#include "core/update/UpdateCheck.h"
#include "core/youtubedl/YoutubeDlRun.h"
#include "gui/CompletionSound.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <qpa/qwindowsysteminterface.h>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using testsupport::CompletionSoundFile;
using testsupport::EncoderRunning;
using testsupport::FilesIn;
using testsupport::JobFoldersLeft;
using testsupport::Mp3Profile;
using testsupport::Mp4Profile;
using testsupport::SlowWebmProfile;
using testsupport::TestHttpServer;
using testsupport::WavProfile;

// Lets a FakeProgram travel through a test table's column, as youtubeDlGivesNoAddress needs. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(testsupport::FakeProgram)

namespace {
// Stands for the file manager: notes the address it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // The address is written through a borrowed pointer, so the QUrl has to outlive the catcher.
    explicit UrlCatcher(QUrl *opened) : opened_(opened) {}

public slots:
    // QDesktopServices calls this by the name "Open" given to setUrlHandler, so it must stay a
    // slot taking one QUrl; renaming it breaks the call at run time, not at compile time.
    void Open(const QUrl &url) { *opened_ = url; }

private:
    QUrl *opened_;
};

const QString PastedLink = QStringLiteral("www.youtube.com/watch?v=clip01");
// Serves both as the server's route and as the text WatchPageRequests() looks for, so it has to
// match the video id in PastedLink.
const QString WatchPath = QStringLiteral("/watch?v=clip01");
// The served watch page's title and, since it needs no tidying, also the base name of the expected
// output file.
const QString Title = QStringLiteral("My Clip");

using testsupport::InstallYoutubeDl;
using testsupport::WatchPage;
using testsupport::YoutubeDlArgumentsFile;

// A youtube-dl that describes a stream at this address.
testsupport::FakeProgram Describing(const QString &address)
{
    // The address goes into the JSON as it stands, without escaping, so it must hold no quote or
    // backslash.
    return testsupport::FakeProgram().Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(address));
}

// A stand-in for FFmpeg that reports a length, writes a result of the given
// size and exits with the code.
void InstallFakeEncoder(qint64 resultBytes, int exitCode = 0)
{
    // Takes the real encoder's place at its own path and stays there after the test, so a caller
    // runs InstallRealEncoder() as soon as its job has ended.
    testsupport::FakeProgram()
        .Out(QStringLiteral("  Duration: 00:00:03.00, start: 0.000000, bitrate: 100 kb/s\n"))
        .FillLast(resultBytes)
        .Exit(exitCode)
        .InstallAs(GetEncoderProgram());
}

// Runs the action once, the first time the condition holds while the job runs.
class During : public QObject {
public:
    // Polls every 10 ms from the event loop, so it works only while something spins that loop,
    // here Download(). Condition and action mostly capture a test's locals by reference; the
    // object must therefore be declared after them.
    During(std::function<bool()> condition, std::function<void()> action)
    {
        connect(&timer_, &QTimer::timeout, this, [this, condition, action] {
            // Marked done and stopped before the action runs, because an action may open a dialog
            // with an event loop of its own and must not be started again from there.
            if (!done && condition()) {
                done = true;
                timer_.stop();
                action();
            }
        });
        timer_.start(10);
    }
    // Says that the awaited moment came, not that the action has finished. Tests check it after
    // Download(), since a job that ran through without reaching the moment would otherwise pass
    // without having tested anything.
    bool done = false;

private:
    QTimer timer_;
};

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each row of each test, so a
// test may change anything init() sets up again. What init() leaves alone, such as the encoder
// program, carries over to the next row.
class DownloadJobTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // A real media file's bytes, made once in initTestCase() and served as /clip.mp4 unless a test
    // gives another body.
    QByteArray clip;
    std::unique_ptr<TestHttpServer> server;
    // Stands for one run of the program: resetting it and calling StartWindows() is how a test
    // restarts the program and sees what was stored.
    std::unique_ptr<CompositionRoot> windows;
    std::unique_ptr<testsupport::MessageRecorder> recorder;
    // Filled by the interceptor set in initTestCase() and emptied in init(), so it holds the
    // current row's sounds.
    QStringList soundsPlayed;
    // Ends in a slash; OutputFile() joins the name straight onto it.
    QString outputFolder;
    // Refers to widgets that belong to windows, so it is stale once windows is reset, until
    // StartWindows() makes it anew.
    std::unique_ptr<testsupport::MainWindowControls> ui;
    // Raised for each row, giving out1/, out2/ and so on, so no row finds another's results in its
    // folder.
    int testNumber = 0;

    // With the third row's folder and "mp3" this gives ".../out3/My Clip.mp3".
    QString OutputFile(const QString &extension, const QString &title = Title) const
    {
        return outputFolder + title + u'.' + extension;
    }

    // An empty body stands for the clip. Tests call this again over init()'s route to slow the
    // stream: pieces of 4096 bytes with 40 ms between them come to at most about 100 KB a second,
    // which leaves time to act during the transfer.
    void ServeStream(int pauseBetweenPiecesMs = 0, const QByteArray &body = {})
    {
        server->Route(QStringLiteral("/clip.mp4"),
                      testsupport::SlowStream(body.isEmpty() ? clip : body, 4096, pauseBetweenPiecesMs));
    }

    // The stall holds back the answer's headers, so with 60000 the request has arrived while the
    // job still waits for the page.
    void ServeWatchPage(const QByteArray &page, int stallMs = 0)
    {
        TestHttpServer::Response response;
        response.body = page;
        response.stallBeforeHeadersMs = stallMs;
        server->Route(WatchPath, response);
    }

    // Searches each whole request, so it matches whether the request line carries the path alone
    // or, as is usual towards a proxy, the full address.
    int WatchPageRequests() const
    {
        int count = 0;
        for (const QByteArray &request : server->Requests())
            count += request.contains(WatchPath.toUtf8()) ? 1 : 0;
        return count;
    }

    // A restart has to reset windows before calling this: make_unique builds the new root before
    // the assignment destroys the old one, and two runs of the program would briefly exist side by
    // side.
    void StartWindows()
    {
        windows = std::make_unique<CompositionRoot>();
        ui = std::make_unique<testsupport::MainWindowControls>(&windows->Main());
        ui->edOutputDir->setText(outputFolder);
        ui->edURL->setText(PastedLink);
    }

    // Clicks Download and lets the job run to its end.
    void Download()
    {
        // The wait processes events, which is what lets the job and the During timers go on. After
        // 120 seconds it records a failure and returns from this method only; the calling test
        // still goes on to its own checks.
        QTest::mouseClick(ui->btnDownload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!windows->Main().Job().running, 120000);
    }

    // Describes the window after a job whatever its outcome. A failed check leaves this method but
    // not the test that called it.
    void VerifyIdle()
    {
        QVERIFY(ui->btnDownload->isEnabled());
        QVERIFY(!ui->btnStop->isEnabled());
        // isHidden() asks whether the label itself was hidden. isVisible() would be no use here,
        // as it is false for every widget of a window that was not shown, and most tests do not
        // show it.
        QVERIFY(ui->stProgressInfo->isHidden());
        // Tests take a value above 0 as the sign that a transfer is under way, so a bar left
        // standing would mislead the next job's During.
        QCOMPARE(ui->ProgressBar1->value(), 0);
        QVERIFY(!windows->Main().Job().running);
    }

    // Compares with the built-in text, so it holds only while no language pack has replaced that
    // text.
    bool ConversionShown() const { return ui->stProgressInfo->text() == Texts::Converting.defaultText; }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
        // Also settles which path success() expects to find in soundsPlayed.
        QCOMPARE(testsupport::PrepareForWholeJobs(), CompletionSoundFile());
        // Records the path in place of playing the sound. The lambda holds this object, so
        // cleanupTestCase() takes it out again.
        SetSoundInterceptor([this](const QString &path) { soundsPlayed << path; });
    }

    // The order matters: settings and leftovers go first, so that the windows start from defaults,
    // and the proxy, the routes and the recorder are in place before StartWindows(), so that
    // nothing the windows do at their start escapes them.
    void init()
    {
        testsupport::RemoveSettings();
        // Without this, the language pack written by nextWarningSpeaksTheLanguagePickedLast()
        // would still be there for later windows.
        QDir(GetAppFolder() + QStringLiteral("Langs")).removeRecursively();
        // Removes files but not subfolders. Kept logs and planted files of an earlier row would
        // otherwise decide a later row's checks.
        for (const QString &folder : {GetTempFolder(), GetJobTempFolder()})
            for (const QString &file : FilesIn(folder))
                QFile::remove(folder + file);
        outputFolder = work.filePath(QStringLiteral("out%1/").arg(++testNumber));
        QVERIFY(QDir().mkpath(outputFolder));

        server = std::make_unique<TestHttpServer>();
        testsupport::RouteWebThrough(server->ProxyAddress());
        // A no_proxy inherited from the environment could exempt hosts from the proxy and send the
        // tests to the real network.
        qunsetenv("no_proxy");
        ServeWatchPage(WatchPage(Title));
        ServeStream();
        // Installed anew for each row because the description contains the address of this row's
        // server. It also undoes a youtube-dl that the previous row replaced or removed.
        InstallYoutubeDl(Describing(server->Url(QStringLiteral("/clip.mp4"))));

        soundsPlayed.clear();
        recorder = std::make_unique<testsupport::MessageRecorder>();
        StartWindows();
    }

    // Runs after a failed test too. The windows go first, while the recorder and the server they
    // may still use exist; an encoder that a failed row left running is ended last.
    void cleanup()
    {
        windows.reset();
        recorder.reset();
        server.reset();
        KillProcessesByPath(GetEncoderProgram());
    }

    void cleanupTestCase() { SetSoundInterceptor({}); }

    // The kinds column shows what the profile kept of the same clip: MP3 has to drop the video
    // stream, MP4 has to keep both.
    void success_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("MP3 audio") << Mp3Profile().label << "mp3" << QStringList{"audio"};
        QTest::newRow("MP4 video") << Mp4Profile().label << "mp4" << QStringList{"audio", "video"};
    }
    void success()
    {
        QFETCH(QString, profile);
        QFETCH(QString, extension);
        QFETCH(QStringList, kinds);
        ui->ComboBox1->setCurrentText(profile);
        // What an earlier job's failure left for a look is gone with a success.
        testsupport::WriteWholeFile(KeptConversionLogPath(), "log of an earlier failure");
        Download();

        QCOMPARE(recorder->Texts(), QStringList());
        // Comparing the whole listing, not just looking for the file, also proves that no partial
        // file stayed beside the result.
        QCOMPARE(FilesIn(outputFolder), QStringList{Title + u'.' + extension});
        QVERIFY(GetFileSize64(OutputFile(extension)) > SmallestResultBytes);
        QCOMPARE(testsupport::StreamKinds(OutputFile(extension)), kinds);
        // The helper gives what is left as text, so an empty string means that no job folder
        // remained.
        QCOMPARE(JobFoldersLeft(), QString());
        QVERIFY(!QFileInfo::exists(KeptConversionLogPath()));
        QCOMPARE(soundsPlayed, QStringList{CompletionSoundFile()});
        VerifyIdle();

        // youtube-dl was asked about the normalised link, and nothing else.
        QFile arguments(YoutubeDlArgumentsFile());
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The "--" ends the options, so youtube-dl cannot read a link as one of them. The check on
        // the end of the file proves that the link is the last argument and the only one after the
        // "--".
        QVERIFY(arguments.readAll().endsWith("--\nhttp://www.youtube.com/watch?v=clip01\n"));
    }

    // The desktop: the task bar entry follows the job and is cleared at its
    // end; a job that ends while the window is not in front is told by a
    // notice (a file: its name and an action that opens its folder; a
    // failure: its message); none while the person looks at the window.
    void desktopFollowsTheJob_data()
    {
        QTest::addColumn<bool>("windowInFront");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a file, the window behind another") << false << "";
        QTest::newRow("a failure, the window behind another") << false << "missing/";
        QTest::newRow("a file, the window in front") << true << "";
    }
    // Starts listening before the job, then fixes which window is active, since that decides
    // whether a notice is due. The success rows go on to check the bar's course, and the rows
    // without focus check the notice.
    void desktopFollowsTheJob()
    {
#ifdef Q_OS_WIN
        QSKIP("On Windows the task bar button and the tray's notice stand for these; no session bus records them");
#else
        QFETCH(bool, windowInFront);
        QFETCH(QString, folder);
        testsupport::DesktopRecorder desktop;
        QVERIFY2(desktop.Listen(), "no session bus");
        if (!folder.isEmpty())
            ui->edOutputDir->setText(work.filePath(folder));
        windows->Main().show();
        windows->Main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&windows->Main()));
        // A second window of the same program, enough to take the focus from the main window. It
        // lives to the end of the test, so the focus does not fall back during the job.
        QWidget other;
        if (!windowInFront) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        Download();
        const QString uri = QStringLiteral("application://example.quarrivale.Quarrivale.desktop");
        if (folder.isEmpty()) {
            // The updates come over the session bus and may arrive after the job has ended, so the
            // last one, which withdraws the bar, is waited for before the list is walked.
            QTRY_VERIFY(!desktop.launcherUpdates.isEmpty()
                        && !desktop.launcherUpdates.constLast().properties.value("progress-visible").toBool());
            double furthest = 0;
            int shown = 0;
            for (const auto &update : desktop.launcherUpdates) {
                QCOMPARE(update.application, uri);
                // Updates that hide the bar carry no progress worth checking; the range, the
                // furthest value and the count concern the visible ones.
                if (!update.properties.value("progress-visible").toBool())
                    continue;
                const double progress = update.properties.value("progress").toDouble();
                QVERIFY(progress >= 0 && progress <= 1);
                furthest = std::max(furthest, progress);
                ++shown;
            }
            // Two visible updates at least and one beyond the half show that the bar moved with
            // the job and was not merely switched on and off.
            QVERIFY2(shown >= 2, qPrintable(QString::number(shown)));
            QVERIFY(furthest > 0.5);
        }
        if (windowInFront) {
            // The absence of a notice cannot be waited for, so a late one gets 300 ms to arrive
            // before the count is taken.
            QTest::qWait(300);
            QCOMPARE(desktop.notices.size(), 0);
            return;
        }
        QTRY_COMPARE(desktop.notices.size(), 1);
        const auto &notice = desktop.notices.first();
        QCOMPARE(notice.application, QStringLiteral("Quarrivale"));
        // A failure's notice repeats the message box's text and offers no action, as there is no
        // file whose folder could be opened.
        if (!folder.isEmpty()) {
            QCOMPARE(notice.body, recorder->Texts().value(0));
            QCOMPARE(notice.actions, QStringList());
            return;
        }
        QCOMPARE(notice.summary, Title + QStringLiteral(".mp3 is ready"));
        // A desktop notice lists its actions as pairs of key and label: "open-folder" is what
        // comes back on a click, "Open folder" is what the person reads.
        QCOMPARE(notice.actions, (QStringList{"open-folder", "Open folder"}));
        QCOMPARE(notice.hints.value("desktop-entry").toString(), QStringLiteral("example.quarrivale.Quarrivale"));
        // The action opens the file's folder.
        QUrl opened;
        UrlCatcher catcher(&opened);
        // Catches file addresses inside the test, so that no real file manager opens.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
        desktop.Click(1, QStringLiteral("open-folder"));
        QTRY_VERIFY(!opened.isEmpty());
        // Taken out while the catcher still lives; it is a local, and the handler would otherwise
        // outlast it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Compared as folders and not as text, so the slash at the end of outputFolder makes no
        // difference.
        QCOMPARE(QDir(opened.toLocalFile()), QDir(outputFolder));
#endif
    }

    // The folder column is a code that earlyEnds() resolves: "out" is the row's own folder, an
    // empty value leaves the field empty, and anything else is a path below the work folder.
    void earlyEnds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("message");
        const QString valid = PastedLink;
        // Folder and link are both wrong and the folder's message is expected, which pins the
        // order: the folder is checked before the link.
        QTest::newRow("missing folder, invalid link") << "missing/"
                                                      << "not a link"
                                                      << "" << Texts::FolderMissing.defaultText;
        QTest::newRow("empty folder") << "" << valid << "" << Texts::FolderMissing.defaultText;
        // The path and the video id are those of a good link; the host alone makes it invalid.
        QTest::newRow("invalid link") << "out"
                                      << "http://example.com/watch?v=clip01"
                                      << "" << Texts::InvalidLink.defaultText;
        // Nothing is expected to listen on port 1 of this machine, so the connection is refused at
        // once and the test need not wait for a time limit.
        QTest::newRow("no connection") << "out" << valid << "http://127.0.0.1:1" << Texts::NoConnection.defaultText;
    }
    // Each ends before the served watch page is asked for.
    void earlyEnds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, link);
        QFETCH(QString, proxy);
        QFETCH(QString, message);
        // The windows exist already at this point, so the row also relies on the proxy being
        // looked up when the job asks for something. init() routes back to the server for the next
        // row.
        if (!proxy.isEmpty())
            testsupport::RouteWebThrough(proxy);
        ui->edOutputDir->setText(folder == QLatin1String("out") ? outputFolder
                                     : folder.isEmpty()         ? QString()
                                                                : work.filePath(folder));
        ui->edURL->setText(link);
        Download();

        // One message exactly: the first obstacle ends the job, and no later step adds a complaint
        // of its own.
        QCOMPARE(recorder->Texts(), QStringList{message});
        QCOMPARE(recorder->messages[0].caption, QStringLiteral("Quarrivale"));
        QCOMPARE(recorder->messages[0].icon, MessageIcon::Warning);
        QCOMPARE(WatchPageRequests(), 0);
        QVERIFY(!QFileInfo::exists(YoutubeDlArgumentsFile()));
        QCOMPARE(FilesIn(outputFolder), QStringList());
        QVERIFY(ui->btnDownload->isEnabled());
        QVERIFY(!ui->btnStop->isEnabled());
    }

    // The two rows sit on either side of the limit: a result has to be larger than 5000 bytes, so
    // 5000 itself is refused and 5001 is kept.
    void resultSizeLimit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("5000 bytes") << qint64(5000) << false;
        QTest::newRow("5001 bytes") << qint64(5001) << true;
    }
    void resultSizeLimit()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, kept);
        InstallFakeEncoder(bytes);
        Download();
        // Put back before the first check, because a failed check leaves the test at once and the
        // fake would then serve the tests that follow.
        QVERIFY(testsupport::InstallRealEncoder());

        QCOMPARE(recorder->Texts(), kept ? QStringList() : QStringList{Texts::CannotDownload.defaultText});
        QCOMPARE(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))), kept);
        if (kept)
            QCOMPARE(GetFileSize64(OutputFile(QStringLiteral("mp3"))), bytes);
        QCOMPARE(JobFoldersLeft(), QString());
        // The log stays behind exactly when the result was refused, so that there is something to
        // look at.
        QCOMPARE(QFileInfo::exists(KeptConversionLogPath()), !kept);
        QCOMPARE(soundsPlayed.size(), kept ? 1 : 0);
        VerifyIdle();
    }

    // The encoder column is a code for encoderFailure(): "real" keeps FFmpeg but feeds it text,
    // "missing" removes the program, and the third row installs a fake that writes 100000 bytes
    // and still exits with 1.
    void encoderFailure_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("message");
        QTest::newRow("stream is not media") << "real"
                                             << "Error: Invalid data found when processing input";
        QTest::newRow("encoder missing") << "missing"
                                         << "Error: Cannot start FFMPEG";
        // A large result does not make a failed run a success.
        QTest::newRow("unexplained exit code") << "exits 1"
                                               << "Error: FFMPEG failed with exit code 1";
    }
    void encoderFailure()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, message);
        const bool encoderPresent = encoder != QLatin1String("missing");
        // The line has 33 bytes, 300 of them make 9900: a transfer that succeeds in full, so that
        // the encoder is the one to refuse the content.
        if (encoder == QLatin1String("real"))
            ServeStream(0, QByteArray("This is a web page, not a video.\n").repeated(300));
        else if (encoder == QLatin1String("missing"))
            QFile::remove(GetEncoderProgram());
        else
            InstallFakeEncoder(100000, 1);
        // A failed conversion leaves an earlier result of the same name as it was.
        testsupport::WriteWholeFile(OutputFile(QStringLiteral("mp3")), "older result");
        Download();
        // Restored for all three rows, before a failing check can leave the test with the encoder
        // missing or faked.
        QVERIFY(testsupport::InstallRealEncoder());

        QCOMPARE(recorder->Texts(), QStringList{message});
        QCOMPARE(FilesIn(outputFolder), QStringList{Title + QStringLiteral(".mp3")});
        // The listing above would look the same had the file been overwritten; its content shows
        // that it was not touched.
        QCOMPARE(LoadFileAsText(OutputFile(QStringLiteral("mp3"))), QByteArray("older result"));
        QCOMPARE(JobFoldersLeft(), QString());
        // No log is asked for when the encoder is missing, since no FFmpeg ran that could have
        // written one.
        if (encoderPresent)
            QVERIFY(QFileInfo::exists(KeptConversionLogPath()));
        QVERIFY(!EncoderRunning());
        QVERIFY(soundsPlayed.isEmpty());
        VerifyIdle();
    }

    // Stop, the close box and Exit at each step: the job ends at once,
    // nothing is told or left but a conversion's log, an earlier result of
    // the same name stays as it was, and the programs of the step have ended.
    void stopAndClose_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("downloadAgain"); // the Stop was that job's: the next Download saves
        QTest::newRow("Stop during the title") << "title"
                                               << "Stop" << false;
        QTest::newRow("close box during the title") << "title"
                                                    << "close box" << false;
        QTest::newRow("Exit during the title") << "title"
                                               << "Exit" << false;
        QTest::newRow("Stop during the stream address") << "stream address"
                                                        << "Stop" << false;
        QTest::newRow("Stop during the transfer") << "transfer"
                                                  << "Stop" << true;
        QTest::newRow("close box during the transfer") << "transfer"
                                                       << "close box" << false;
        QTest::newRow("Stop during the conversion") << "conversion"
                                                    << "Stop" << false;
        QTest::newRow("close box during the conversion") << "conversion"
                                                         << "close box" << false;
    }
    // Each step is made long enough to be caught, a During interrupts it once it is truly under
    // way, and the checks compare the folder and the log with what was planted beforehand.
    void stopAndClose()
    {
        QFETCH(QString, step);
        QFETCH(QString, how);
        QFETCH(bool, downloadAgain);
        const bool title = step == QLatin1String("title");
        const bool conversion = step == QLatin1String("conversion");
        const QString pidFile = testsupport::YoutubeDlPidFile();
        // Steps that would last a minute: a watch page, a youtube-dl that say nothing.
        if (title)
            ServeWatchPage(WatchPage(Title), 60000);
        // After its minute the fake would go on and describe the clip, so a job that ignored Stop
        // would end with a new result and not merely hang.
        if (step == QLatin1String("stream address"))
            InstallYoutubeDl(
                testsupport::FakeProgram().Sleep(60).Then(Describing(server->Url(QStringLiteral("/clip.mp4")))));
        if (step == QLatin1String("transfer"))
            ServeStream(40);
        // The extension follows the profile, so that the older result planted below has the very
        // name this job would write.
        const QString extension = conversion ? QStringLiteral("webm") : QStringLiteral("mp3");
        if (conversion)
            ui->ComboBox1->setCurrentText(SlowWebmProfile().label);
        testsupport::WriteWholeFile(OutputFile(extension), "older result");
        testsupport::WriteWholeFile(KeptConversionLogPath(), "log of an earlier job");
        const bool closes = how != QLatin1String("Stop");
        if (closes) {
            // The close event is sent to windowHandle(), which a widget has only once its native
            // window has been created; hence the window is shown for these rows.
            windows->Main().show();
            QVERIFY(QTest::qWaitForWindowExposed((&windows->Main())));
        }
        const std::function<bool()> reached = [&]() -> bool {
            // A click on a disabled button does nothing, and the During fires only once, so a Stop
            // has to wait until the button can take it.
            if (!closes && !ui->btnStop->isEnabled())
                return false;
            if (title)
                return WatchPageRequests() > 0;
            // The fake writes its process id there, so a file with content means that youtube-dl
            // is running, not just about to be started.
            if (step == QLatin1String("stream address"))
                return QFileInfo(pidFile).size() > 0;
            if (step == QLatin1String("transfer"))
                return ui->ProgressBar1->value() > 0;
            // The label alone could change before the encoder has started, so the process is asked
            // for as well.
            return ConversionShown() && EncoderRunning();
        };
        // Started by the action, so it measures the time from the interruption to the job's end
        // and leaves out the way to the step.
        QElapsedTimer clock;
        During stopped(reached, [&] {
            clock.start();
            if (how == QLatin1String("Stop"))
                QTest::mouseClick(ui->btnStop, Qt::LeftButton);
            else if (how == QLatin1String("Exit"))
                ui->Exit1->trigger();
            else
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    windows->Main().windowHandle());
        });
        // Returns soon after the interruption. For a closed window, too, the job has to count as
        // no longer running, or the wait would run out.
        Download();
        QVERIFY(stopped.done);
        // At once, not once the step would have ended by itself.
        if (title || step == QLatin1String("stream address"))
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // Stopping is the person's own choice, so it is not reported as a failure.
        QCOMPARE(recorder->Texts(), QStringList());
        QCOMPARE(FilesIn(outputFolder), QStringList{Title + u'.' + extension});
        QCOMPARE(LoadFileAsText(OutputFile(extension)), QByteArray("older result"));
        QCOMPARE(JobFoldersLeft(), QString());
        // A conversion ended half-way keeps its log for a look; no other step writes one.
        if (conversion) {
            QVERIFY(QFileInfo::exists(KeptConversionLogPath()));
            QVERIFY(LoadFileAsText(KeptConversionLogPath()) != QByteArray("log of an earlier job"));
        } else {
            // The planted text is still there, which shows that this job neither wrote a log nor
            // removed the earlier one.
            QCOMPARE(LoadFileAsText(KeptConversionLogPath()), QByteArray("log of an earlier job"));
        }
        // The title comes before the stream address, so a job ended there must not have called
        // youtube-dl at all.
        if (title)
            QVERIFY(!QFileInfo::exists(YoutubeDlArgumentsFile()));
        QVERIFY(!testsupport::ProcessInFileAlive(pidFile));
        QVERIFY(!EncoderRunning());
        QVERIFY(soundsPlayed.isEmpty());
        QVERIFY(!windows->Main().Job().running);
        if (closes) {
            // A closed window has no idle state worth checking, so these rows end here and leave
            // out VerifyIdle().
            QVERIFY(!windows->Main().isVisible());
            return;
        }
        VerifyIdle();
        if (!downloadAgain)
            return;
        // Back to full speed. This second job runs in the same windows, so a Stop that was
        // remembered beyond its own job would show here as a missing new result.
        ServeStream();
        Download();
        QCOMPARE(recorder->Texts(), QStringList());
        QCOMPARE(FilesIn(outputFolder), QStringList{Title + u'.' + extension});
        QVERIFY(LoadFileAsText(OutputFile(extension)) != QByteArray("older result"));
    }

    // A page without a title gets a fixed name. A title of blanks is another case and falls back
    // to the video id, as titlesThatNeedCare() shows.
    void pageWithoutTitle()
    {
        ServeWatchPage("<html><body>no title here</body></html>");
        Download();
        QCOMPARE(FilesIn(outputFolder), QStringList{QStringLiteral("Unknown Video Title.mp3")});
    }

    // A title that a shell would act on. The name loses the ampersand, the semicolon and the
    // backticks, while $(...) and %PATH% stay as plain text, neither run nor expanded.
    void titleWithShellAndPathCharacters()
    {
        ServeWatchPage(WatchPage(QStringLiteral("$(touch pwned) &amp; `touch pwned2` %PATH% * <i> 100% ~")));
        Download();
#ifdef Q_OS_WIN
        // Windows allows no star or angle brackets in a name. Dropping the star from "%PATH% *
        // <i>" leaves the blanks on both sides of it, hence the two before the "i".
        const QString expected = QStringLiteral("$(touch pwned) amp touch pwned2 %PATH%  i 100% ~.mp3");
#else
        const QString expected = QStringLiteral("$(touch pwned) amp touch pwned2 %PATH% * <i> 100% ~.mp3");
#endif
        QCOMPARE(recorder->Texts(), QStringList());
        QCOMPARE(FilesIn(outputFolder), QStringList{expected});
        // A command that had been run would leave its file in the folder it was run from, so the
        // likely ones are searched, the test's own working folder among them.
        for (const QString &folder : {GetTempFolder(), GetAppFolder(), GetEncoderFolder(), QDir::currentPath() + u'/'})
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("pwned"))
                    && !QFileInfo::exists(folder + QStringLiteral("pwned2")));
    }

    void existingResultIsReplaced()
    {
        testsupport::WriteWholeFile(OutputFile(QStringLiteral("mp3")), "older result");
        Download();
        // The older text has 12 bytes, far below the limit, so the size already tells the new file
        // from the old.
        QVERIFY(GetFileSize64(OutputFile(QStringLiteral("mp3"))) > SmallestResultBytes);
        QCOMPARE(testsupport::StreamKinds(OutputFile(QStringLiteral("mp3"))), QStringList{"audio"});
    }

    // Another copy's FFmpeg runs from the same application folder: no job of
    // ours ends it.
    void anotherCopysEncoderIsLeftAlone()
    {
        QProcess other;
        // Silence from a source without end, read at playing speed because of -re: this FFmpeg
        // would run on until it is killed, so its state after the job is a sound test.
        other.start(GetEncoderProgram(), {"-v", "quiet", "-re", "-f", "lavfi", "-i", "anullsrc", "-f", "null", "-"});
        QVERIFY(other.waitForStarted());
        ServeStream(40);
        Download();
        QCOMPARE(recorder->Texts(), QStringList());
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
    }

    // A dialog opened during a job no longer holds it: bytes keep arriving
    // beneath the settings dialog, and the conversion's bar moves beneath the
    // update notice.
    void transferGoesOnBeneathTheSettingsDialog()
    {
        ServeStream(60);
        // The -1 stays if a reading was not taken, and the comparison at the end then fails.
        int atOpen = -1, atClose = -1;
        During open([this] { return ui->ProgressBar1->value() > 0; },
                    [&] {
                        // Queued before the dialog is opened, because trigger() may not return
                        // until it is closed. The timer then fires from the dialog's own event
                        // loop and so reads the bar with the dialog open.
                        QTimer::singleShot(0, [&] {
                            atOpen = ui->ProgressBar1->value();
                            // With 60 ms between pieces, 600 ms leave room for about ten of them,
                            // enough for the bar to move if the transfer goes on.
                            QTimer::singleShot(600, [&] {
                                atClose = ui->ProgressBar1->value();
                                windows->Settings().close();
                            });
                        });
                        // Comes last in the action: the closing timer above has to be waiting
                        // already, or nobody would shut the dialog.
                        ui->Settings1->trigger();
                    });
        Download();
        QVERIFY(open.done);
        QVERIFY2(atClose > atOpen && atOpen > 0, qPrintable(QStringLiteral("%1 -> %2").arg(atOpen).arg(atClose)));
        QCOMPARE(recorder->Texts(), QStringList());
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
    }

    void conversionGoesOnBeneathTheUpdateNotice()
    {
        // The slow profile keeps the conversion going long enough to open the notice and watch the
        // bar beneath it.
        ui->ComboBox1->setCurrentText(SlowWebmProfile().label);
        int atOpen = -1, atClose = -1;
        During open([this] { return ConversionShown() && EncoderRunning(); },
                    [&] {
                        // Open until the bar has moved, or long enough to know it never will.
                        QElapsedTimer openFor;
                        // This timer and the clock are locals of the action, so the test relies on
                        // ShowNotice() returning only after the notice was closed.
                        QTimer look;
                        connect(&look, &QTimer::timeout, [&] {
                            if (atOpen < 0) {
                                atOpen = ui->ProgressBar1->value();
                                openFor.start();
                            }
                            // If the bar stands still for 15 seconds, the notice is closed all the
                            // same; atClose then equals atOpen and the test fails at its
                            // comparison and does not hang.
                            if (ui->ProgressBar1->value() > atOpen || openFor.elapsed() > 15000) {
                                atClose = ui->ProgressBar1->value();
                                look.stop();
                                windows->Notice().close();
                            }
                        });
                        look.start(50);
                        windows->Notice().ShowNotice(QStringLiteral("9.9.9.9"));
                    });
        Download();
        QVERIFY(open.done);
        QVERIFY2(atClose > atOpen, qPrintable(QStringLiteral("%1 -> %2").arg(atOpen).arg(atClose)));
        QCOMPARE(recorder->Texts(), QStringList());
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("webm"))));
    }

    // The daily notice of a new version waits until the job has ended.
    void dailyNoticeWaitsForTheJobsEnd()
    {
        // The answer to the update check: a version number chosen higher than the program's own,
        // so that a notice is due.
        TestHttpServer::Response info;
        info.body = "[Quarrivale]\r\nVersion=9.9.9.9\r\n";
        server->Route(QStringLiteral("/updates/quarrivale/version.ini"), info);
        windows.reset();
        // Set between the old windows and the new ones, so that the check of this one start comes
        // after 100 ms, early in the slowed job.
        UpdateCheckTimings().dailyCheckDelayMs = 100;
        // The process's first request can take seconds under Wine.
        const auto restoreLimit = qScopeGuard(
            [limit = UpdateCheckTimings().waitLimitSeconds] { UpdateCheckTimings().waitLimitSeconds = limit; });
        UpdateCheckTimings().waitLimitSeconds = 30;
        StartWindows();
        // Ten minutes from here on keep the check out of the jobs of later tests, whose windows
        // start in the same process.
        UpdateCheckTimings().dailyCheckDelayMs = 10 * 60 * 1000;
        ServeStream(60);
        bool shownWhileRunning = false;
        // Notes whether the job was running at the moment the notice appeared, then closes the
        // notice so that it does not stay open over the rest of the test.
        During notice([this] { return windows->Notice().isVisible(); },
                      [&] {
                          shownWhileRunning = windows->Main().Job().running;
                          windows->Notice().close();
                      });
        Download();
        // What the server was asked tells a check that never arrived from one that failed.
        QTRY_VERIFY2_WITH_TIMEOUT(notice.done, server->Requests().join("\n---\n").constData(), 40000);
        QVERIFY(!shownWhileRunning);
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
    }

    void choicesAreReadAfterTheTransfer()
    {
        ServeStream(40);
        const QString laterFolder = work.filePath(QStringLiteral("later%1/").arg(testNumber));
        QVERIFY(QDir().mkpath(laterFolder));
        // Changes profile and folder while bytes are arriving. The result has to follow the later
        // choices: a WAV in laterFolder and nothing in outputFolder.
        During change([this] { return ui->ProgressBar1->value() > 0; },
                      [&] {
                          ui->ComboBox1->setCurrentText(WavProfile().label);
                          ui->edOutputDir->setText(laterFolder);
                          // A second click while the job runs starts nothing.
                          windows->Main().DownloadClicked();
                      });
        Download();
        QVERIFY(change.done);
        QCOMPARE(FilesIn(outputFolder), QStringList());
        QCOMPARE(FilesIn(laterFolder), QStringList{Title + QStringLiteral(".wav")});
        // A single request for the watch page shows that the click during the transfer started no
        // second job.
        QCOMPARE(WatchPageRequests(), 1);
        QCOMPARE(recorder->Texts(), QStringList());
    }

    void youtubeDlGivesNoAddress_data()
    {
        using testsupport::FakeProgram;
        QTest::addColumn<FakeProgram>("youtubeDl");
        QTest::addColumn<QString>("message");
        QTest::newRow("private video")
            << FakeProgram()
                   .Err(QStringLiteral("ERROR: [youtube] clip01: Private video. Sign in if you have access\n"))
                   .Exit(1)
            << "Error: [youtube] clip01: Private video. Sign in if you have access";
        // Of two errors the later one counts. Its "  ERROR:   This video\t is unavailable\r\n"
        // loses the outer blanks and the line end, and each run of blanks or tabs inside becomes
        // one blank.
        QTest::newRow("last of several errors, tidied")
            << FakeProgram()
                   .Out(QStringLiteral("WARNING: old\nERROR: first\n"))
                   .Out(QStringLiteral("  ERROR:   This video\t is unavailable\r\n"))
                   .Exit(1)
            << "Error: This video is unavailable";
        // With neither an address nor a reason there is nothing to quote, so the general message
        // is expected.
        QTest::newRow("nothing printed") << FakeProgram().Exit(1) << Texts::CannotDownload.defaultText;
        // Anything but a description of the video is told as such.
        QTest::newRow("no description and no reason") << FakeProgram().Out(QStringLiteral("this is no address\n"))
                                                      << "Error: youtube-dl gave no description of the video";
        QTest::newRow("two addresses") << FakeProgram().Out(
            QStringLiteral("http://127.0.0.1:1/a\nhttp://127.0.0.1:1/b\n"))
                                       << "Error: youtube-dl gave no description of the video";
        // The description is well formed here; it is the scheme that has to be refused, so that a
        // local file is not taken for a video.
        QTest::newRow("a stream that is no http address")
            << Describing(QStringLiteral("file:///etc/passwd"))
            << "Error: youtube-dl described a stream without an http or https address";
    }
    void youtubeDlGivesNoAddress()
    {
        QFETCH(testsupport::FakeProgram, youtubeDl);
        QFETCH(QString, message);
        InstallYoutubeDl(youtubeDl);
        Download();
        QCOMPARE(recorder->Texts(), QStringList{message});
        QCOMPARE(recorder->messages[0].caption, QStringLiteral("Quarrivale"));
        QCOMPARE(recorder->messages[0].icon, MessageIcon::Warning);
        QCOMPARE(FilesIn(outputFolder), QStringList());
        // The job had begun when youtube-dl failed, so its temporary files have to be gone too.
        QCOMPARE(FilesIn(GetJobTempFolder()), QStringList());
        VerifyIdle();
    }

    void missingYoutubeDlIsNamed()
    {
        // Needs no restoring, unlike a missing encoder: init() installs youtube-dl again for the
        // next row.
        QVERIFY(QFile::remove(YoutubeDlProgram()));
        Download();
        QCOMPARE(recorder->Texts(),
                 QStringList{QStringLiteral("Error: The program %1 cannot be found.").arg(YoutubeDlProgram())});
        VerifyIdle();
    }

    // In the first row the path is a mere label; the address used there is fixed in the test and
    // refuses the connection.
    void streamThatFailsIsReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cut");
        QTest::newRow("address cannot be opened") << "refused" << false;
        QTest::newRow("connection ends before the announced length") << "/clip.mp4" << true;
    }
    void streamThatFailsIsReported()
    {
        QFETCH(QString, path);
        QFETCH(bool, cut);
        if (cut) {
            TestHttpServer::Response stream;
            stream.body = clip;
            // The answer breaks off at half the clip. The bytes that did arrive must not be passed
            // off as a finished download.
            stream.cutAfterBytes = clip.size() / 2;
            server->Route(path, stream);
        }
        const QString address = cut ? server->Url(path) : QStringLiteral("http://127.0.0.1:1/clip.mp4");
        InstallYoutubeDl(Describing(address));
        Download();
        QCOMPARE(recorder->Texts(), QStringList{Texts::CannotDownload.defaultText});
        QCOMPARE(FilesIn(outputFolder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
        VerifyIdle();
    }

    // Plants links under names that could be guessed and checks that a normal job neither writes
    // through them nor fails because of them.
    void plantedLinksAreNeverFollowed()
    {
#ifdef Q_OS_WIN
        QSKIP("Planting a symbolic link takes a right users lack on Windows, and QFile::link makes a shortcut there");
#endif
        // Another user's links under the names a shared temp folder would hold.
        QTemporaryDir victims;
        const QString victim = victims.filePath(QStringLiteral("precious"));
        testsupport::WriteWholeFile(victim, "precious data");
        for (const QString &name : {Title + QStringLiteral(".flv"), QStringLiteral("conversion_output1.txt")})
            QVERIFY(QFile::link(victim, GetTempFolder() + name));
        // And in our own folder, a link where a failed job's log is kept.
        QCOMPARE(PrepareJobTempFolder(), QString());
        // The link's target does not exist: a log opened for writing through the link would create
        // it, and the check below would find it.
        const QString dangling = victims.filePath(QStringLiteral("made-by-a-link"));
        QVERIFY(QFile::link(dangling, KeptConversionLogPath()));

        Download();
        QCOMPARE(recorder->Texts(), QStringList());
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
        QCOMPARE(LoadFileAsText(victim), QByteArray("precious data"));
        QVERIFY(!QFileInfo::exists(dangling));
        // In Qt's flags 0x0700 is read, write and enter for the current user, while 0x0070 and
        // 0x0007 are the group and all others. The mask leaves out the separate owner bits in
        // 0x7000.
        QCOMPARE(QFileInfo(GetJobTempFolder()).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    }

    void jobTempFolderThatIsNotPrivate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a link to another folder") << "link" << true;
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("ours, open to everyone") << "open" << false;
    }
    void jobTempFolderThatIsNotPrivate()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
#ifdef Q_OS_WIN
        if (kind != QLatin1String("file"))
            QSKIP("The user's own temp folder is private on Windows, and QFile::link makes a shortcut there");
#endif
        // Without the final slash the path names the entry itself; with it, a link would be
        // followed to the folder behind it.
        const QString folder = GetJobTempFolder().chopped(1);
        // The two calls cover both cases: a real folder with its content, and a file or link in
        // its place.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QTemporaryDir elsewhere;
        // The link leads to a folder that would work, so the refusal has to rest on its being a
        // link. The third row opens a real folder to everyone, which is to be narrowed and not
        // refused.
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere.path(), folder));
        else if (kind == QLatin1String("file"))
            testsupport::WriteWholeFile(folder, "a file");
        else
            QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));

        Download();
        // Takes away the link or the file before a check can end the test. On the third row's real
        // folder the call fails and changes nothing, so its permissions can still be read below.
        QFile::remove(folder);
        if (refused) {
            QCOMPARE(recorder->messages.size(), 1);
            QVERIFY(recorder->messages[0].text.startsWith(QStringLiteral("Error: The temporary folder ")));
            QVERIFY(!QFileInfo::exists(YoutubeDlArgumentsFile()));
            // Looks behind the link: the refusal has to come before anything is written through
            // it.
            QCOMPARE(FilesIn(elsewhere.path()), QStringList());
            QCOMPARE(FilesIn(outputFolder), QStringList());
        } else {
            QCOMPARE(recorder->Texts(), QStringList());
            QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
            QCOMPARE(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
        }
        VerifyIdle();
    }

    void titlesThatNeedCare_data()
    {
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("fileTitle");
        // This character takes three bytes in UTF-8, so the limit of 242 bytes admits 80 of them
        // (240 bytes) but not 81 (243).
        const QString cjk = QString(90, QChar(0x6620));
        QTest::newRow("90 CJK characters") << cjk << cjk.left(80);
        // 255 bytes less what the partial file adds: ".", ".", six letters, ".", "webm".
        QTest::newRow("300 letters") << QString(300, u'x') << QString(242, u'x');
        // An emoji takes four bytes: 239 + 4 = 243 is one too many, so it has to go as a whole and
        // not leave half a character behind.
        QTest::newRow("emoji across the cut")
            << QString(239, u'x') + QStringLiteral("\U0001F600\U0001F600") << QString(239, u'x');
        // The cut at 242 leaves 240 letters and two blanks, and the blanks now at the end are
        // trimmed as well.
        QTest::newRow("blanks at the cut") << QString(240, u'x') + QStringLiteral("   yyy") << QString(240, u'x');
        // A blank at the start goes before the cut, so the cut keeps its full length.
        QTest::newRow("blank at the start, cut") << QStringLiteral(" ") + QString(300, u'x') << QString(242, u'x');
        // On Unix a name with a leading dot would hide the finished file from the person.
        QTest::newRow("leading dot") << ".hidden start"
                                     << "hidden start";
        // Nothing is left after trimming, so the video id takes the title's place.
        QTest::newRow("blanks only") << "   "
                                     << "clip01";
        // Text between percent signs has to reach the file name literally, in whatever case it is
        // written, and must not be filled in as a placeholder.
        QTest::newRow("%DEST%") << "Live at %DEST% club"
                                << "Live at %DEST% club";
        QTest::newRow("%source% and %Dest%") << "%source% vs %Dest%"
                                             << "%source% vs %Dest%";
    }
    void titlesThatNeedCare()
    {
        QFETCH(QString, pageTitle);
        QFETCH(QString, fileTitle);
        ServeWatchPage(WatchPage(pageTitle));
        Download();
        QCOMPARE(recorder->Texts(), QStringList());
        QCOMPARE(FilesIn(outputFolder), QStringList{fileTitle + QStringLiteral(".mp3")});
        // Checks the table itself: with the dot in front and ".abcdef.webm" behind, 13 bytes in
        // all, a 242-byte title fills the 255 bytes that common file systems allow for a name.
        QVERIFY((QStringLiteral(".") + fileTitle + QStringLiteral(".abcdef.webm")).toUtf8().size() <= 255);
        QCOMPARE(testsupport::StreamKinds(OutputFile(QStringLiteral("mp3"), fileTitle)), QStringList{"audio"});
        VerifyIdle();
    }

    void soundOnlyWhenTickedAndPresent_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("present");
        QTest::newRow("unticked") << false << true;
        QTest::newRow("no sound file") << true << false;
    }
    // A sound that is switched off or missing must cost neither the file nor a message.
    void soundOnlyWhenTickedAndPresent()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, present);
        testsupport::SettingsDialogControls(&windows->Settings()).CheckBox1->setChecked(ticked);
        const QString sound = CompletionSoundFile();
        const QString aside = sound + QStringLiteral(".aside");
        if (!present)
            QVERIFY(QFile::rename(sound, aside));
        Download();
        // Back in its place before the first check, since later tests expect the sound and a
        // failed check would leave the test here.
        if (!present)
            QVERIFY(QFile::rename(aside, sound));
        QVERIFY(QFileInfo::exists(OutputFile(QStringLiteral("mp3"))));
        QVERIFY(soundsPlayed.isEmpty());
        QCOMPARE(recorder->Texts(), QStringList());
        VerifyIdle();
    }

    // The settings' tick reaches the job: ticked (as at first), the file is
    // named inside; unticked, it carries no tags but FFmpeg's own, and stays so
    // in the next run of the program.
    void tagsFollowTheSetting_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    void tagsFollowTheSetting()
    {
        QFETCH(bool, ticked);
        // The box belongs to the current windows, so this pointer must not be used after the reset
        // below; the last check fetches the new one.
        QCheckBox *box = testsupport::SettingsDialogControls(&windows->Settings()).cbxWriteTags;
        QVERIFY(box->isChecked());
        // A click and not setChecked(), so that whatever listens for the person's click on the box
        // is reached too.
        if (!ticked)
            box->click();
        Download();
        QCOMPARE(recorder->Texts(), QStringList());
        const QMap<QString, QString> tags = testsupport::MediaTags(OutputFile(QStringLiteral("mp3")));
        if (ticked)
            QCOMPARE(tags.value(QStringLiteral("title")), Title);
        else
            QCOMPARE(tags.keys(), QStringList{QStringLiteral("encoder")});
        // A second run of the program has to find the choice in the stored settings. init()
        // removes them, so the next row starts ticked again.
        windows.reset();
        StartWindows();
        QCOMPARE(testsupport::SettingsDialogControls(&windows->Settings()).cbxWriteTags->isChecked(), ticked);
    }

    void nextWarningSpeaksTheLanguagePickedLast()
    {
        // Written before the windows are built anew, so that the new settings dialog can offer the
        // language. It replaces the one text the test needs, that for an invalid link.
        testsupport::WriteWholeFile(
            GetAppFolder() + QStringLiteral("Langs/Deutsch.ini"),
            testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsMex3=Ungültige Adresse.\r\n")));
        windows.reset();
        StartWindows();
        QComboBox *list = testsupport::SettingsDialogControls(&windows->Settings()).cbLang;
        list->setCurrentIndex(list->findText(QStringLiteral("Deutsch")));
        // A combo box sends activated only when a person picks an entry, not for
        // setCurrentIndex(), so the test has to send it itself.
        emit list->activated(list->currentIndex());
        ui->edURL->setText(QStringLiteral("not a link"));
        Download();
        // The pack's text and not the built-in one shows that the job looks its messages up when
        // they are needed.
        QCOMPARE(recorder->Texts(), QStringList{QStringLiteral("Ungültige Adresse.")});
    }
};

// The include after this brings in the meta-object code of the Q_OBJECT classes defined here,
// which a source file has to take in itself.
QUARRIVALE_TEST_MAIN(DownloadJobTest)
#include "tst_download_job.moc"
