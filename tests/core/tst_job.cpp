// The download job on its own, driven by events with QCoreApplication only
// (no widget linked): a recording view stands in for the window, the local
// server for the video service, a script for youtube-dl, and the real FFmpeg.
#include "CoreTestSupport.h"
#include "MediaSupport.h"
#include "TestHttpServer.h"

#include "core/DownloadJob.h"
#include "core/EncoderRun.h"
#include "core/JobFolder.h"
#include "core/JobView.h"
#include "core/LanguagePack.h"
#include "core/Paths.h"
#include "core/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::TestHttpServer;

namespace {

const int Mp3Profile = 37;
const int SlowWebmProfile = 49;
const QString Title = QStringLiteral("My Clip");

// The window as the job sees it: what it was shown and the choices it reads.
class RecordingView : public JobView, public JobChoices {
public:
    testsupport::RecordedProgress progress;
    QStringList messages;
    QList<JobMessageKind> kinds;
    bool downloadEnabled = true, stopEnabled = false, labelShown = false;
    QStringList sounds;
    QString folder;
    int profile = Mp3Profile;
    bool sound = true;

    void SetDownloadEnabled(bool enabled) override { downloadEnabled = enabled; }
    void SetStopEnabled(bool enabled) override { stopEnabled = enabled; }
    ProgressSink &Progress() override { return progress; }
    void ShowProgressLabel() override { labelShown = true; }
    void HideProgressLabel() override { labelShown = false; }
    void ShowMessage(const QString &text, JobMessageKind kind) override
    {
        messages << text;
        kinds << kind;
    }
    void PlaySound(const QString &wavPath, std::function<void()> done) override
    {
        sounds << wavPath;
        QTimer::singleShot(50, std::move(done));
    }
    QString OutputFolder() const override { return folder; }
    int ProfileIndex() const override { return profile; }
    int VolumeIndex() const override { return 0; }
    bool PlaySoundWhenDone() const override { return sound; }
    QString CookiesBrowser() const override { return cookies; }
    QString cookies;
};

QString PidFile()
{
    return GetTempFolder() + QStringLiteral("youtube-dl.pid");
}

QStringList JobFoldersLeft()
{
    return QDir(GetJobTempFolder()).entryList({QStringLiteral("job-*")}, QDir::Dirs | QDir::Hidden);
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class JobTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QByteArray clip;
    std::unique_ptr<TestHttpServer> server;
    RecordingView view;
    Translator translator;
    int testNumber = 0;

    void InstallYoutubeDl(const QString &body)
    {
        const QString program = GetAppFolder() + QStringLiteral("ytdl/youtube-dl");
        QFile::remove(program);
        testsupport::WriteWholeFile(program, ("#!/bin/sh\necho $$ > '" + PidFile() + "'\n" + body + u'\n').toUtf8());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs a job to its end, doing the action once the condition holds.
    void RunJob(DownloadJob &job, const std::function<bool()> &when = {}, const std::function<void()> &action = {})
    {
        QSignalSpy finished(&job, &DownloadJob::Finished);
        bool acted = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (!acted && when && when()) {
                acted = true;
                action();
            }
        });
        watch.start(10);
        job.Start(QStringLiteral("www.youtube.com/watch?v=clip01"));
        QVERIFY(finished.wait(60000) || finished.count() == 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!job.State().running);
        if (when)
            QVERIFY2(acted, "the job never reached the step");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
        QDir().mkpath(GetAppFolder() + QStringLiteral("sound"));
        testsupport::WriteWholeFile(GetAppFolder() + QStringLiteral("sound/success.wav"), "RIFF");
        EncoderTimings().progressPollMs = 100;
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        qputenv("http_proxy", server->ProxyAddress().toUtf8());
        qunsetenv("no_proxy");
        view = RecordingView();
        view.folder = work.filePath(QStringLiteral("out%1/").arg(++testNumber));
        QVERIFY(QDir().mkpath(view.folder));
        QFile::remove(PidFile());
        QFile::remove(KeptConversionLogPath());
    }

    void cleanup() { server.reset(); }

    // Each way a job can end, and what it leaves: the message, the result,
    // the files, the window's state.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("youtubeDl");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("logKept");
        const QByteArray page = "<html><title>My Clip - YouTube</title></html>";
        const QString address = QStringLiteral("echo '{\"url\": \"STREAM\"}'");
        QTest::newRow("done") << page << address << "clip" << "" << "" << true << false;
        QTest::newRow("no output folder") << page << address << "clip" << "missing/" << Texts::FolderMissing.defaultText << false << false;
        QTest::newRow("no connection") << QByteArray() << address << "clip" << "" << Texts::NoConnection.defaultText << false << false;
        QTest::newRow("youtube-dl's reason") << page << "echo 'ERROR: [youtube] clip01: Private video' >&2; exit 1" << "clip" << ""
                                             << "Error: [youtube] clip01: Private video" << false << false;
        QTest::newRow("stream refused") << page << "echo '{\"url\": \"http://127.0.0.1:1/x\"}'" << "clip" << ""
                                        << Texts::CannotDownload.defaultText << false << false;
        QTest::newRow("stream cut short") << page << address << "cut" << "" << Texts::CannotDownload.defaultText << false << false;
        QTest::newRow("stream is no media") << page << address << "text" << ""
                                            << "Error: Invalid data found when processing input" << false << true;
    }
    void outcomes()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, youtubeDl);
        QFETCH(QString, stream);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QFETCH(bool, result);
        QFETCH(bool, logKept);
        TestHttpServer::Response watchPage;
        watchPage.body = page;
        if (page.isEmpty())
            watchPage.status = 200;
        server->Route(QStringLiteral("/watch?v=clip01"), watchPage);
        TestHttpServer::Response media;
        media.body = stream == QLatin1String("text") ? QByteArray("This is a web page, not a video.\n").repeated(300) : clip;
        if (stream == QLatin1String("cut"))
            media.cutAfterBytes = clip.size() / 2;
        server->Route(QStringLiteral("/clip.mp4"), media);
        InstallYoutubeDl(QString(youtubeDl).replace(QStringLiteral("STREAM"), server->Url(QStringLiteral("/clip.mp4"))));
        if (!folder.isEmpty())
            view.folder = work.filePath(folder);
        const QString outputFolder = view.folder;

        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(FilesIn(outputFolder), result ? QStringList{Title + QStringLiteral(".mp3")} : QStringList());
        if (result) {
            QCOMPARE(testsupport::StreamKinds(outputFolder + Title + QStringLiteral(".mp3")), QStringList{"audio"});
            QCOMPARE(view.sounds, QStringList{GetAppFolder() + QStringLiteral("sound/success.wav")});
        } else {
            QCOMPARE(view.sounds, QStringList());
        }
        QCOMPARE(JobFoldersLeft(), QStringList());
        QCOMPARE(QFileInfo::exists(KeptConversionLogPath()), logKept);
        QVERIFY(view.downloadEnabled);
        QVERIFY(!view.stopEnabled);
        QVERIFY(!view.labelShown);
        QVERIFY(!testsupport::EncoderRunning());
        QVERIFY(!testsupport::ProcessInFileAlive(PidFile()));
    }

    // Stop and the close command at each step: nothing is told, nothing is
    // left but a conversion's log; the programs of the step have ended. A
    // Stop during the title lookup is forgotten and the job goes on.
    void stopAndClose_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        for (const char *how : {"stop", "close", "window closed"}) {
            for (const char *step : {"title", "youtube-dl", "transfer", "conversion"}) {
                const bool goesOn = QByteArray(step) == "title" && QByteArray(how) == "stop";
                QTest::addRow("%s during %s", how, step) << QString::fromLatin1(step) << QString::fromLatin1(how) << goesOn;
            }
        }
    }
    void stopAndClose()
    {
        QFETCH(QString, step);
        QFETCH(QString, how);
        QFETCH(bool, result);
        TestHttpServer::Response page;
        page.body = "<html><title>My Clip - YouTube</title></html>";
        if (step == QLatin1String("title")) {
            page.pieces = {10, 100};
            page.pauseBetweenPiecesMs = step == QLatin1String("title") && how == QLatin1String("stop") ? 500 : 60000;
        }
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response media;
        media.body = clip;
        if (step == QLatin1String("transfer")) {
            media.pieces.assign(clip.size() / 2048 + 1, 2048);
            media.pauseBetweenPiecesMs = 100;
        }
        server->Route(QStringLiteral("/clip.mp4"), media);
        InstallYoutubeDl(QStringLiteral("%1echo '{\"url\": \"%2\"}'").arg(step == QLatin1String("youtube-dl") ? QStringLiteral("sleep 30\n") : QString(),
                                                          server->Url(QStringLiteral("/clip.mp4"))));
        if (step == QLatin1String("conversion"))
            view.profile = SlowWebmProfile;

        DownloadJob job(view, view, translator);
        QElapsedTimer sinceStart;
        sinceStart.start();
        const std::function<bool()> reached = [&]() -> bool {
            if (step == QLatin1String("title"))
                return sinceStart.elapsed() >= 200;
            if (step == QLatin1String("youtube-dl"))
                return QFileInfo(PidFile()).size() > 0;
            if (step == QLatin1String("transfer"))
                return view.progress.position > 0;
            return view.progress.Text() == Texts::Converting.defaultText && testsupport::EncoderRunning();
        };
        QElapsedTimer sinceAction;
        RunJob(job, reached, [&] {
            sinceAction.start();
            if (how == QLatin1String("stop"))
                job.Stop();
            else if (how == QLatin1String("close"))
                job.RequestClose();
            else
                job.WindowClosed();
        });
        // At once, not after the step would have ended by itself.
        if (!result)
            QVERIFY2(sinceAction.elapsed() < 3000, qPrintable(QString::number(sinceAction.elapsed())));
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), result ? QStringList{Title + QStringLiteral(".mp3")} : QStringList());
        QCOMPARE(JobFoldersLeft(), QStringList());
        QCOMPARE(QFileInfo::exists(KeptConversionLogPath()), step == QLatin1String("conversion"));
        QVERIFY(!testsupport::EncoderRunning());
        QVERIFY(!testsupport::ProcessInFileAlive(PidFile()));
        QVERIFY(view.downloadEnabled);
    }

    // A job that is destroyed while it runs (the program ends) leaves no
    // program and no file behind.
    void destroyedWhileConverting()
    {
        TestHttpServer::Response page;
        page.body = "<html><title>My Clip - YouTube</title></html>";
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response media;
        media.body = clip;
        server->Route(QStringLiteral("/clip.mp4"), media);
        InstallYoutubeDl(QStringLiteral("echo '{\"url\": \"%1\"}'").arg(server->Url(QStringLiteral("/clip.mp4"))));
        view.profile = SlowWebmProfile;
        auto job = std::make_unique<DownloadJob>(view, view, translator);
        job->Start(QStringLiteral("www.youtube.com/watch?v=clip01"));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::EncoderRunning(), 20000);
        job.reset();
        QVERIFY(!testsupport::EncoderRunning());
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QStringList());
    }
};

QUARRIVALE_CORE_TEST_MAIN(JobTest)
#include "tst_job.moc"
