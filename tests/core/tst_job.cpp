// The download job on its own, driven by events with QCoreApplication only
// (no widget linked): a recording view stands in for the window, the local
// server for the video service, a script for youtube-dl, and the real FFmpeg.
#include "core/base/Paths.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/OutputProfiles.h"
#include "core/encoder/StreamCopy.h"
#include "core/job/DownloadJob.h"
#include "core/job/DownloadQueue.h"
#include "core/job/JobChoices.h"
#include "core/job/JobFolder.h"
#include "core/job/JobView.h"
#include "core/job/JobWaits.h"
#include "core/job/QueueFile.h"
#include "core/job/QueueRowText.h"
#include "core/net/StreamTransfer.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "core/youtubedl/FormatSelector.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "MediaSupport.h"
#include "platform/YoutubeDlLaunch.h"
#include "ProcessList.h"
#include "RecordingView.h"
#include "SlowStream.h"
#include "TestHttpServer.h"
#include "TestProfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using testsupport::FilesIn;
using testsupport::InstallYoutubeDlGiving;
using testsupport::JobFoldersLeft;
using testsupport::Mp3Profile;
using testsupport::NamedProfile;
using testsupport::SlowWebmProfile;
using testsupport::TestHttpServer;
using testsupport::WavProfile;
using testsupport::WebHdProfile;
using testsupport::YoutubeDlPidFile;

namespace {

// The title that ServePageAndClip's watch page carries. A description that holds only an address
// leaves the job with this title, so tests expect "My Clip.mp3" in the output folder.
const QString Title = QStringLiteral("My Clip");

using testsupport::RecordingView;

#ifndef Q_OS_WIN
// While it lives, no file of this process or its children grows beyond the
// limit: a write past it fails as on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};
#endif

// Decodes the whole file as UTF-8. It serves checks on what a fake program noted, and puts the end
// of FFmpeg's log into the failure text of a test, so that a broken conversion explains itself.
QString LoadFileText(const QString &path)
{
    return QString::fromUtf8(testsupport::ReadWholeFile(path));
}

} // namespace

class JobTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // The bytes of one small clip of about three seconds, made once in initTestCase() and served
    // by most tests as the stream. Tests change how it is sent, not the bytes held here.
    QByteArray clip;
    // Made anew by init() and dropped by cleanup(), so that neither routes nor recorded requests
    // pass from one test to the next. Descriptions contain its address, so they can be written
    // only once it exists.
    std::unique_ptr<TestHttpServer> server;
    // Passed twice to each job and queue: the same object answers what the user has chosen and
    // records what would be shown. Tests change its fields during a job to act as a user who
    // changes the window meanwhile.
    RecordingView view;
    // Shared by all tests and not reset by init(). The expected texts are mostly the English
    // defaults, so a pack left loaded would break the tests that follow.
    Translator translator;
    // Counts the calls of init(), which Qt Test makes once per data row. It gives each row its own
    // folder, out1/, out2/ and so on, so a row never finds the files of an earlier one.
    int testNumber = 0;

    static void InstallYoutubeDl(const testsupport::FakeProgram &steps) { testsupport::InstallYoutubeDl(steps); }
    // One that describes the stream at the address.
    void InstallYoutubeDlDescribing(const QString &address)
    {
        InstallYoutubeDl(testsupport::FakeProgram().Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(address)));
    }
    // The description of the clip at the local service as an album: its
    // title, and one chapter per title, each as long.
    QJsonObject AlbumDescription(const QString &title, const QStringList &chapters, double each) const
    {
        QJsonArray list;
        for (qsizetype i = 0; i < chapters.size(); ++i)
            list << QJsonObject{{"start_time", i * each}, {"end_time", (i + 1) * each}, {"title", chapters[i]}};
        return {{"url", server->Url(QStringLiteral("/clip.mp4"))}, {"title", title}, {"chapters", list}};
    }
    // The files in the folder and below, relative to it, sorted.
    static QStringList FilesBelow(const QString &folder)
    {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    // One that fails with the error.
    void InstallYoutubeDlFailing(const QString &error)
    {
        InstallYoutubeDl(testsupport::FakeProgram().Err(error + u'\n').Exit(1));
    }

    // Runs a job to its end, doing the action once the condition holds.
    void RunJob(DownloadJob &job, const std::function<bool()> &when = {}, const std::function<void()> &action = {})
    {
        // The spy is there before Start(), because a job that is refused at once emits Finished
        // inside that call.
        QSignalSpy finished(&job, &DownloadJob::Finished);
        // Keeps the action to a single run although the timer goes on firing while the condition
        // may stay true. It also tells at the end whether the step was reached at all.
        bool acted = false;
        // Polls the condition every 10 ms from the event loop, so the action runs between the
        // job's own events, as a click in the window would. Declared after the flag it uses, the
        // timer is destroyed first.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (!acted && when && when()) {
                acted = true;
                action();
            }
        });
        watch.start(10);
        // This link is the same for all callers, which is why tests with a single job route their
        // watch page at /watch?v=clip01.
        job.Start(ClassifyLink(QStringLiteral("www.youtube.com/watch?v=clip01")));
        // A job refused at once has ended before the wait could begin.
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        // Exactly one signal: a job that reports its end twice would make a queue start two
        // videos.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!job.State().running);
        // Without this check a job that ended before the awaited step would look like a passed
        // test, although Stop or the change under test never happened.
        if (when)
            QVERIFY2(acted, "the job never reached the step");
    }

    void MakeStreamMedia()
    {
        const QString folder = work.filePath(QStringLiteral("media/"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("hls")));
        const auto make = [&](const QString &name, const QStringList &arguments) {
            const QStringList common{"-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=rate=25:duration=3:size=1920x1080",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:duration=3",
                                     "-pix_fmt",
                                     "yuv420p"};
            QVERIFY(testsupport::RunTool(testsupport::Tool("ffmpeg"), common + arguments + QStringList{folder + name})
                        .Succeeded());
        };
        make(QStringLiteral("m360.mp4"), {"-s", "640x360", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
        make(QStringLiteral("v720.mp4"), {"-s", "1280x720", "-c:v", "libx264", "-preset", "ultrafast", "-an"});
        make(QStringLiteral("v1080.mp4"), {"-c:v", "libx264", "-preset", "ultrafast", "-an"});
        make(QStringLiteral("a.m4a"), {"-vn", "-c:a", "aac"});
        make(QStringLiteral("hls/index.m3u8"),
             {"-s", "640x360", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-f", "hls", "-hls_time", "1",
              "-hls_list_size", "0", "-hls_segment_filename", folder + QStringLiteral("hls/seg%d.ts")});
        for (const QString &name : {QStringLiteral("m360.mp4"), QStringLiteral("v720.mp4"), QStringLiteral("v1080.mp4"),
                                    QStringLiteral("a.m4a")})
            media[u'/' + name] = testsupport::ReadWholeFile(folder + name);
        for (const QString &name : QDir(folder + QStringLiteral("hls")).entryList(QDir::Files))
            media[QStringLiteral("/hls/") + name] = testsupport::ReadWholeFile(folder + QStringLiteral("hls/") + name);
    }

    // The watch page "My Clip" and the small clip as its stream.
    void ServePageAndClip()
    {
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(Title);
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response media;
        media.body = clip;
        server->Route(QStringLiteral("/clip.mp4"), media);
    }

    // The media of a described video, served: a muxed 360p stream, pictures
    // alone at 720p and 1080p, the sound alone, and the muxed stream as an
    // HLS playlist of segments.
    void ServeStreamMedia()
    {
        for (auto it = media.cbegin(); it != media.cend(); ++it) {
            TestHttpServer::Response response;
            response.body = it.value();
            server->Route(it.key(), response);
        }
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("Page Title"));
        server->Route(QStringLiteral("/watch?v=clip01"), page);
    }

    // A youtube-dl that is Debian's yt-dlp given a description of the
    // served media (the chosen formats), noting its arguments in the returned file.
    QString InstallDescribingYoutubeDl(const QStringList &formats, const QString &title)
    {
        // The description lists just the formats asked for, so a test decides what yt-dlp can
        // choose from, while the choice itself follows the selector the job passes.
        QJsonArray list;
        const QJsonObject headers{{"User-Agent", "Described-Agent"}, {"X-Described", "yes"}};
        // Builds one format entry the way yt-dlp prints them. A codec of "none" marks a stream
        // that lacks sound or picture, which is what the selector goes by.
        const auto format = [&](const QString &id, const QString &path, const QString &ext, const QString &vcodec,
                                const QString &acodec, int height, const QString &protocol) {
            QJsonObject object{{"format_id", id},        {"url", server->Url(path)}, {"ext", ext},
                               {"protocol", protocol},   {"vcodec", vcodec},         {"acodec", acodec},
                               {"http_headers", headers}};
            // A height of 0 stands for sound alone and leaves both sizes out. Otherwise the width
            // follows from 16:9 in whole numbers: 360 gives 640, 720 gives 1280, 1080 gives 1920.
            if (height > 0) {
                object["height"] = height;
                object["width"] = height * 16 / 9;
            }
            // The true size of the served file, so that the job can know the total before it
            // begins to fetch.
            if (media.contains(path))
                object["filesize"] = media.value(path).size();
            return object;
        };
        if (formats.contains(QLatin1String("m360")))
            list.append(format("18", "/m360.mp4", "mp4", "avc1", "mp4a.40.2", 360, "https"));
        if (formats.contains(QLatin1String("v720")))
            list.append(format("136", "/v720.mp4", "mp4", "avc1", "none", 720, "https"));
        if (formats.contains(QLatin1String("v1080")))
            list.append(format("137", "/v1080.mp4", "mp4", "avc1", "none", 1080, "https"));
        if (formats.contains(QLatin1String("a")))
            list.append(format("140", "/a.m4a", "m4a", "none", "mp4a.40.2", 0, "https"));
        if (formats.contains(QLatin1String("hls")))
            list.append(format("95", "/hls/index.m3u8", "mp4", "avc1", "mp4a.40.2", 360, "m3u8_native"));
        // The entry describes a finished lookup. yt-dlp loads it with --load-info-json, so it
        // selects formats without asking the real site.
        const QJsonObject video{{"id", "clip01"},
                                {"title", title},
                                {"duration", 3},
                                {"extractor", "youtube"},
                                {"extractor_key", "Youtube"},
                                {"webpage_url", "https://www.youtube.com/watch?v=clip01"},
                                {"_type", "video"},
                                {"formats", list}};
        const QString description = work.filePath(QStringLiteral("description.json"));
        testsupport::WriteWholeFile(description, QJsonDocument(video).toJson(QJsonDocument::Compact));
        const QString argumentsFile = work.filePath(QStringLiteral("youtube-dl-arguments"));
        // A list left by an earlier test must not be taken for the arguments of this job.
        QFile::remove(argumentsFile);
        const QString program = GetAppFolder() + QStringLiteral("ytdl/youtube-dl");
        QFile::remove(program);
        // The script writes its arguments one per line, so tests can look for an option and its
        // value as neighbouring lines. It takes --cookies-from-browser and its value out before
        // yt-dlp sees them, as the real program would try to open that browser's cookies on this
        // machine. Finally it becomes yt-dlp by exec, so stopping the process stops yt-dlp. The
        // two-argument form of arg() fills both places in one pass, so a percent sign in the first
        // path cannot disturb the second.
        testsupport::WriteWholeFile(
            program,
            QStringLiteral("#!/usr/bin/env python3\n"
                           "import os, sys\n"
                           "arguments = sys.argv[1:]\n"
                           "open(%1, 'w').write(''.join(a + '\\n' for a in arguments))\n"
                           "if '--cookies-from-browser' in arguments:\n"
                           "    at = arguments.index('--cookies-from-browser')\n"
                           "    del arguments[at:at + 2]\n"
                           "os.execvp('yt-dlp', ['yt-dlp', '--load-info-json', %2] + arguments)\n")
                .arg(PythonString(argumentsFile), PythonString(description))
                .toUtf8());
        // The file is written as plain data, so it needs the owner's execute right before the job
        // can start it. The script needs a Unix shell line; the tests that use it are skipped on
        // Windows.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return argumentsFile;
    }

    // A youtube-dl that describes the clip for every link but the one whose
    // id is "bad", which it refuses as private.
    void InstallYoutubeDlRefusing(const QString &refusedId, const QString &reason = QStringLiteral("Private video"))
    {
        // The branch compares the end of the last argument with "v=" and the id, so the job has to
        // pass the link last. Tests that want every link described pass an id they never queue,
        // such as "none".
        testsupport::FakeProgram()
            .WhenLastArgumentEndsWith(QStringLiteral("v=") + refusedId)
            .Err(QStringLiteral("ERROR: [youtube] %1: %2\n").arg(refusedId, reason))
            .Exit(1)
            .End()
            .Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4"))))
            .InstallAs(GetAppFolder() + QStringLiteral("ytdl/youtube-dl"));
    }

    QueueEntry Queued(const QString &id, const OutputProfile &profile, const QString &title = {})
    {
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(title.isEmpty() ? "Clip " + id : title);
        server->Route(QStringLiteral("/watch?v=") + id, page);
        QueueEntry entry;
        entry.link = QStringLiteral("http://www.youtube.com/watch?v=") + id;
        entry.profileIndex = int(ProfileLabels().indexOf(profile.label));
        entry.folder = view.folder;
        return entry;
    }

    // JSON and Python write such a string alike, so the text is put into a JSON array and the
    // brackets are taken off: say "hi" becomes ["say \"hi\""] and then "say \"hi\"", quoted and
    // escaped.
    static QString PythonString(const QString &text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    // Maps a server path to the bytes MakeStreamMedia() produced, filled once for the whole run.
    // Several tests have a local response of the same name, which hides this map inside them.
    QMap<QString, QByteArray> media;

private slots:
    // Prepares once what is costly to make: the real FFmpeg in the application folder, the small
    // clip and the streams in several sizes. A failed check here ends the whole run, as no test
    // could work without them.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
        QDir().mkpath(GetAppFolder() + QStringLiteral("sound"));
        // outcomes() expects this very path among the sounds after a saved file. The content is no
        // playable sound; the view only notes which file was to be played.
        testsupport::WriteWholeFile(GetAppFolder() + QStringLiteral("sound/success.wav"), "RIFF");
        // Both functions hand out references to process-wide settings, so these short times hold
        // for all jobs of the run and keep progress checks and retries quick.
        EncoderTimings().progressPollMs = 100;
        RetryPauseUnitMs() = 20;
        MakeStreamMedia();
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        testsupport::RouteWebThrough(server->ProxyAddress());
        qunsetenv("no_proxy");
        view = RecordingView();
        view.folder = work.filePath(QStringLiteral("out%1/").arg(++testNumber));
        QVERIFY(QDir().mkpath(view.folder));
        QFile::remove(YoutubeDlPidFile());
        QFile::remove(testsupport::YoutubeDlArgumentsFile());
        QFile::remove(KeptConversionLogPath());
    }

    // By now the test's own job or queue has left its scope, so nothing is still fetching from the
    // server when it goes.
    void cleanup() { server.reset(); }

    // Each way a job can end, and what it leaves: the message, the result,
    // the files, the window's state.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("described"); // the stream's address, or youtube-dl's error
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("logKept");
        const QByteArray page = testsupport::WatchPage(Title);
        const QString address = QStringLiteral("STREAM");
        QTest::newRow("done") << page << address << "clip"
                              << ""
                              << "" << true << false;
        QTest::newRow("no output folder") << page << address << "clip"
                                          << "missing/" << Texts::FolderMissing.defaultText << false << false;
        QTest::newRow("no connection") << QByteArray() << address << "clip"
                                       << "" << Texts::NoConnection.defaultText << false << false;
        QTest::newRow("youtube-dl's reason") << page << "ERROR: [youtube] clip01: Private video"
                                             << "clip"
                                             << ""
                                             << "Error: [youtube] clip01: Private video" << false << false;
#ifdef Q_OS_WIN
        // Our Windows launcher without a yt-dlp to run says so by its exit
        // code (Windows' codes are wider than the 8 bits kept elsewhere).
        QTest::newRow("no yt-dlp behind the launcher")
            << page << QStringLiteral("EXIT %1").arg(platform::NoYtDlpExitCode) << "clip"
            << ""
            << "Error: " + Texts::NoYtDlpFound.defaultText << false << false;
#endif
        QTest::newRow("stream refused") << page << "http://127.0.0.1:1/x"
                                        << "clip"
                                        << "" << Texts::CannotDownload.defaultText << false << false;
        QTest::newRow("stream cut short, ranges not served")
            << page << address << "cut"
            << "" << Texts::CannotDownload.defaultText << false << false;
        QTest::newRow("stream dropped once, resumed") << page << address << "drop"
                                                      << ""
                                                      << "" << true << false;
        QTest::newRow("stream refused with 403")
            << page << address << "403"
            << ""
            << "Error: The video service refused the stream (HTTP 403). youtube-dl may be out of date." << false
            << false;
        QTest::newRow("stream is no media") << page << address << "text"
                                            << ""
                                            << "Error: Invalid data found when processing input" << false << true;
        // Warnings come on standard error: with a good answer they change nothing.
        QTest::newRow("youtube-dl warns, its answer is good")
            << page
            << "WARNING: [youtube] clip01: n challenge solving failed: Some formats may be missing. Ensure you have a "
               "supported JavaScript runtime and challenge solver script distribution installed. Review any warnings "
               "presented before this message. For more details, refer to  https://github.com/yt-dlp/yt-dlp/wiki/EJS\n"
               "STREAM"
            << "clip"
            << ""
            << "" << true << false;
        QTest::newRow("youtube-dl warns, its answer is pictures only")
            << page
            << "WARNING: Only images are available for download. use --list-formats to see them\n"
               "STREAM\", \"vcodec\": \"none\", \"acodec\": \"none\", \"protocol\": \"mhtml\", \"ext\": \"mhtml"
            << "clip"
            << ""
            << "Error: " + Texts::StreamOfPicturesOnly.defaultText << false << false;
    }
    void outcomes()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, described);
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
        media.body =
            stream == QLatin1String("text") ? QByteArray("This is a web page, not a video.\n").repeated(300) : clip;
        if (stream == QLatin1String("cut"))
            media.cutAfterBytes = clip.size() / 2;
        if (stream == QLatin1String("drop")) {
            media.ranges = true;
            media.dropAt = {clip.size() / 2};
        }
        if (stream == QLatin1String("403")) {
            media.firstStatuses = {403};
            media.firstBody = "<html>Forbidden</html>";
        }
        server->Route(QStringLiteral("/clip.mp4"), media);
        if (described.startsWith(QLatin1String("ERROR:")))
            InstallYoutubeDlFailing(described);
        else if (described.startsWith(QLatin1String("EXIT ")))
            InstallYoutubeDl(testsupport::FakeProgram().Exit(described.mid(5).toInt()));
        else if (described.startsWith(QLatin1String("WARNING:")))
            InstallYoutubeDl(testsupport::FakeProgram()
                                 .Err(described.section(u'\n', 0, 0) + u'\n')
                                 .Out(QStringLiteral("{\"url\": \"%1\"}\n")
                                          .arg(described.section(u'\n', 1).replace(
                                              QStringLiteral("STREAM"), server->Url(QStringLiteral("/clip.mp4"))))));
        else
            InstallYoutubeDlDescribing(
                QString(described).replace(QStringLiteral("STREAM"), server->Url(QStringLiteral("/clip.mp4"))));
        if (!folder.isEmpty())
            view.folder = work.filePath(folder);
        const QString outputFolder = view.folder;

        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, message.isEmpty() ? QStringList() : QStringList{message});
        // A refused stream, or only pictures, offer to update youtube-dl;
        // nothing else here does.
        if (!message.isEmpty())
            QCOMPARE(view.kinds.value(0) == JobMessageKind::OutdatedYoutubeDl,
                     stream == QLatin1String("403") || described.contains(QLatin1String("Only images")));
        QCOMPARE(FilesIn(outputFolder), result ? QStringList{Title + QStringLiteral(".mp3")} : QStringList());
        if (result) {
            QCOMPARE(testsupport::StreamKinds(outputFolder + Title + QStringLiteral(".mp3")), QStringList{"audio"});
            QVERIFY(testsupport::MediaSeconds(outputFolder + Title + QStringLiteral(".mp3")) > 2.5);
            QCOMPARE(view.sounds,
                     QStringList{QDir::toNativeSeparators(GetAppFolder() + QStringLiteral("sound/success.wav"))});
        } else {
            QCOMPARE(view.sounds, QStringList());
        }
        QCOMPARE(JobFoldersLeft(), QString());
        QCOMPARE(QFileInfo::exists(KeptConversionLogPath()), logKept);
        QVERIFY(view.downloadEnabled);
        QVERIFY(!view.stopEnabled);
        QVERIFY(!view.labelShown);
        QVERIFY(!testsupport::EncoderRunning());
        QVERIFY(!testsupport::ProcessInFileAlive(YoutubeDlPidFile()));
    }

    // A title is only ever a title, also one that reads like a state.
    void titleThatReadsLikeAState()
    {
        ServePageAndClip();
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("NO_CONNECTION"));
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("NO_CONNECTION.mp3")});
    }

    // A failure that a newer youtube-dl mends: youtube-dl is updated and the
    // video tried once more, never twice; others are told as they are.
    void mendAndTryAgain_data()
    {
        QTest::addColumn<QString>("reason"); // youtube-dl's error on the first try
        QTest::addColumn<QString>("update"); // mends, stays, failed, refused
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("told"); // none, first, newest
        QTest::addColumn<bool>("mendable");
        QTest::addColumn<QString>("advice"); // told after the first failure
        const QString outdated = QStringLiteral("ERROR: [youtube] clip01: Unable to extract nsig function code");
        QTest::newRow("updated youtube-dl works") << outdated << "mends" << 2 << "none" << true << "";
        QTest::newRow("newest fails too") << outdated << "stays" << 2 << "newest" << true << "";
        QTest::newRow("update failed") << outdated << "failed" << 1 << "first" << true << "";
        QTest::newRow("may not update (setting off, or lately)") << outdated << "refused" << 1 << "first" << true << "";
        QTest::newRow("reason an update does not mend")
            << QStringLiteral("ERROR: [youtube] clip01: Private video") << "mends" << 1 << "first" << false << "";
        QTest::newRow("the service calls its client too old")
            << QStringLiteral("ERROR: [youtube] clip01: The following content is not available on this app.. Watch on "
                              "the latest version of YouTube.")
            << "mends" << 2 << "none" << true << "";
        QTest::newRow("no player response")
            << QStringLiteral("ERROR: [youtube] clip01: Failed to extract any player response; please report this "
                              "issue on https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue "
                              "template. Confirm you are on the latest version using yt-dlp -U")
            << "stays" << 2 << "newest" << true << "";
        // The service flagged the address: a signed-in browser passes its check.
        QTest::newRow("a robot check is not mended")
            << QStringLiteral("ERROR: [youtube] clip01: Sign in to confirm you\u2019re not a bot. Use "
                              "--cookies-from-browser or --cookies for the authentication.")
            << "mends" << 1 << "first" << false << Texts::SignInNeeded.defaultText;
    }
    void mendAndTryAgain()
    {
        QFETCH(QString, reason);
        QFETCH(QString, update);
        QFETCH(int, tries);
        QFETCH(QString, told);
        QFETCH(bool, mendable);
        QFETCH(QString, advice);
        server->Route(QStringLiteral("/watch?v=clip01"),
                      TestHttpServer::Response{.body = testsupport::WatchPage(Title)});
        server->Route(QStringLiteral("/clip.mp4"), TestHttpServer::Response{.body = clip});
        const QString triesFile = work.filePath(QStringLiteral("tries%1").arg(testNumber));
        const auto counted = [&] {
            return testsupport::FakeProgram()
                .WhenAnyArgument(QStringLiteral("--version"))
                .Out(QStringLiteral("2026.11.02\n"))
                .Exit(0)
                .End()
                .Append(triesFile, QStringLiteral("x"));
        };
        InstallYoutubeDl(counted().ErrAsConsole(reason + u'\n').Exit(1));
        int mendings = 0;
        view.mend = [&](std::function<void(bool)> done) {
            ++mendings;
            if (update == QLatin1String("refused"))
                return false;
            QTimer::singleShot(50, [&, done] {
                if (update == QLatin1String("mends"))
                    InstallYoutubeDl(counted().Out(
                        QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4")))));
                done(update != QLatin1String("failed"));
            });
            return true;
        };
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(LoadFileText(triesFile).size(), tries);
        QCOMPARE(mendings, mendable ? 1 : 0);
        const QString first = translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + reason.mid(7)
            + (advice.isEmpty() ? QString() : QStringLiteral("\n\n") + advice);
        const QStringList expected = told == QLatin1String("none") ? QStringList()
            : told == QLatin1String("first")
            ? QStringList{first}
            : QStringList{first + QStringLiteral("\n\n") + Texts::NewestYoutubeDlTried.defaultText};
        QCOMPARE(view.messages, expected);
        // The offer to update stays unless the newest was tried.
        if (!expected.isEmpty())
            QCOMPARE(view.kinds.value(0) == JobMessageKind::OutdatedYoutubeDl,
                     told == QLatin1String("first") && mendable);
        QCOMPARE(FilesIn(view.folder).size(), told == QLatin1String("none") ? 1 : 0);
        if (mendings == 1 && update != QLatin1String("refused"))
            QVERIFY(view.progress.texts.contains(Texts::MendingYoutubeDl.defaultText));
    }

    // Stop while youtube-dl is updated ends the job at once, without a word;
    // the update's late answer starts nothing.
    void stopWhileMending()
    {
        server->Route(QStringLiteral("/watch?v=clip01"),
                      TestHttpServer::Response{.body = testsupport::WatchPage(Title)});
        InstallYoutubeDlFailing(QStringLiteral("ERROR: [youtube] clip01: Unable to extract nsig function code"));
        std::function<void(bool)> pending;
        view.mend = [&](std::function<void(bool)> done) {
            pending = std::move(done);
            return true;
        };
        DownloadJob job(view, view, translator);
        RunJob(
            job, [&] { return bool(pending); }, [&] { job.Stop(); });
        QCOMPARE(view.messages, QStringList());
        QSignalSpy steps(&job, &DownloadJob::StepChanged);
        pending(true);
        QTest::qWait(100);
        QCOMPARE(steps.count(), 0);
        QVERIFY(!job.State().running);
    }

    // A stream address that expires mid-way (403 after half the bytes):
    // youtube-dl is asked once more, and the transfer goes on from the byte
    // it reached at the new address when that serves the same stream, else
    // from zero; without a new address the refusal is told.
    void addressExpiresMidTransfer_data()
    {
        QTest::addColumn<QString>("renewed"); // same, other, none, expires
        QTest::addColumn<bool>("saved");
        QTest::newRow("same stream at the new address") << "same" << true;
        QTest::newRow("another version at the new address") << "other" << true;
        QTest::newRow("youtube-dl gives none") << "none" << false;
        QTest::newRow("the new one expires too") << "expires" << false;
    }
    void addressExpiresMidTransfer()
    {
        QFETCH(QString, renewed);
        QFETCH(bool, saved);
        server->Route(QStringLiteral("/watch?v=clip01"),
                      TestHttpServer::Response{.body = testsupport::WatchPage(Title)});
        const qint64 half = clip.size() / 2;
        TestHttpServer::Response expiring{.body = clip, .ranges = true, .dropAt = {half}, .statusAfterDrop = 403};
        server->Route(QStringLiteral("/old.mp4"), expiring);
        TestHttpServer::Response fresh{.body = clip, .ranges = true};
        if (renewed == QLatin1String("other"))
            fresh.body += QByteArray(4096, '\0');
        if (renewed == QLatin1String("expires"))
            fresh.dropAt = {half + half / 2}, fresh.statusAfterDrop = 403;
        server->Route(QStringLiteral("/new.mp4"), fresh);
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/old.mp4")));
        // The service hands out new addresses from now on.
        bool swapped = false;
        view.progress.moved = [&] {
            if (swapped || view.progress.position == 0)
                return;
            swapped = true;
            if (renewed == QLatin1String("none"))
                InstallYoutubeDlFailing(QStringLiteral("ERROR: [youtube] clip01: Video unavailable"));
            else
                InstallYoutubeDlDescribing(server->Url(QStringLiteral("/new.mp4")));
        };
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(FilesIn(view.folder).size(), saved ? 1 : 0);
        QCOMPARE(view.messages,
                 saved ? QStringList() : QStringList{QStringLiteral("Error: ") + Texts::StreamRefused.defaultText});
        const QList<QByteArray> asked = server->RequestsFor(QStringLiteral("/new.mp4"));
        const QByteArray resumed = "Range: bytes=" + QByteArray::number(half) + '-';
        if (renewed == QLatin1String("same")) {
            QCOMPARE(asked.size(), 1);
            QVERIFY(asked[0].contains(resumed));
        } else if (renewed == QLatin1String("other")) {
            QCOMPARE(asked.size(), 2);
            QVERIFY(asked[0].contains(resumed));
            QVERIFY(!asked[1].contains("Range: bytes=" + QByteArray::number(half)));
        } else if (renewed == QLatin1String("expires")) {
            QVERIFY(asked[0].contains(resumed));
        }
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // The service refuses more requests for a while: the job waits as long
    // as it asked (else a minute), counting down on the bar, and tries once
    // more. All its waits, the transfer's pauses among them, count and keep
    // within a quarter of an hour. A limit of the session is told with the
    // time to try again, without a wait.
    void rateLimited_data()
    {
        QTest::addColumn<QString>("where"); // youtube-dl, the stream's server, or youtube-dl's session
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<bool>("limitEnds");
        QTest::addColumn<int>("countdown"); // the job's own wait; 0: none
        QTest::addColumn<int>("waited");
        QTest::addColumn<QString>("told");
        const QString limited = QStringLiteral("Error: [youtube] clip01: HTTP Error 429: Too Many Requests");
        QTest::newRow("youtube-dl is refused, then answers") << "youtube-dl" << QByteArray() << true << 60 << 60 << "";
        QTest::newRow("youtube-dl is refused twice") << "youtube-dl" << QByteArray() << false << 60 << 60 << limited;
        // Nine pauses of the transfer, then the job's own.
        QTest::newRow("the stream, with Retry-After") << "stream" << QByteArray("3") << true << 3 << 30 << "";
        QTest::newRow("the stream, without") << "stream" << QByteArray() << true << 60 << 211 << "";
        QTest::newRow("the stream, an hour asked")
            << "stream" << QByteArray("3600") << false << 0 << 900
            << "Error: The video service refuses more requests for now (HTTP 429). Try again later.";
        QTest::newRow("the session, for up to an hour")
            << "session" << QByteArray() << false << 0 << 0
            << "Error: [youtube] clip01: This content isn't available, try again later. The current session has been "
               "rate-limited by YouTube for up to an hour.\n\nThe video service limits this session for up to an hour: "
               "try again after 15:20.";
    }
    void rateLimited()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, retryAfter);
        QFETCH(bool, limitEnds);
        QFETCH(int, countdown);
        QFETCH(int, waited);
        QFETCH(QString, told);
        server->Route(QStringLiteral("/watch?v=clip01"),
                      TestHttpServer::Response{.body = testsupport::WatchPage(Title)});
        TestHttpServer::Response stream{.body = clip};
        const QString triesFile = work.filePath(QStringLiteral("tries%1").arg(testNumber));
        const auto counted = testsupport::FakeProgram().Append(triesFile, QStringLiteral("x"));
        if (where == QLatin1String("stream")) {
            // As many refusals as the transfer tries.
            stream.firstStatuses = QList<int>(TransferTries, 429);
            if (!retryAfter.isEmpty())
                stream.firstHeaders = {"Retry-After: " + retryAfter};
            InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        } else if (where == QLatin1String("session")) {
            InstallYoutubeDl(testsupport::FakeProgram(counted)
                                 .Err(QStringLiteral("ERROR: [youtube] clip01: This content isn't available, try again "
                                                     "later. The current session has been rate-limited by YouTube for "
                                                     "up to an hour.\n"))
                                 .Exit(1));
        } else {
            InstallYoutubeDl(testsupport::FakeProgram(counted)
                                 .Err(QStringLiteral("ERROR: [youtube] clip01: HTTP Error 429: Too Many Requests\n"))
                                 .Exit(1));
        }
        server->Route(QStringLiteral("/clip.mp4"), stream);
        // An hour's pause would take the test a minute at its usual pace.
        RetryPauseUnitMs() = retryAfter == "3600" ? 1 : 20;
        const auto usualPace = qScopeGuard([] { RetryPauseUnitMs() = 20; });
        WaitClock() = [] { return QDateTime(QDate(2026, 5, 4), QTime(14, 20, 7)); };
        const auto usualClock = qScopeGuard([] { WaitClock() = [] { return QDateTime::currentDateTime(); }; });
        DownloadJob job(view, view, translator);
        if (where == QLatin1String("youtube-dl")) {
            RunJob(
                job, [&] { return job.SecondsWaited() > 0; },
                [&] {
                    if (limitEnds)
                        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
                });
        } else {
            RunJob(job);
        }
        QCOMPARE(job.SecondsWaited(), waited);
        const QStringList countdowns = view.progress.texts.filter(QStringLiteral("trying again in"));
        QCOMPARE(countdowns.value(0),
                 countdown > 0 ? FilledText(Texts::WaitingForService.defaultText, {QString::number(countdown)})
                               : QString());
        QCOMPARE(countdowns.size(), countdown);
        QCOMPARE(FilesIn(view.folder).size(), limitEnds ? 1 : 0);
        QCOMPARE(view.messages, told.isEmpty() ? QStringList() : QStringList{told});
        if (where == QLatin1String("session")) {
            QCOMPARE(view.kinds, QList<JobMessageKind>{JobMessageKind::SessionLimited});
            QCOMPARE(LoadFileText(triesFile).size(), 1);
        }
    }

    // Streams the service serves only from a moment on (available_at, after
    // its advert) are asked for no sooner: the bar counts down, a minute at
    // most, and nothing reaches the server meanwhile, also from FFmpeg for a
    // short part. Stop ends the wait.
    // A fetched picture that is no media at all, probed beside the next
    // transfer: nothing of it is copied, and the job ends with FFmpeg's
    // reason, leaving nothing.
    void fetchedFileThatIsNoMedia()
    {
        ServeStreamMedia();
        server->Route(QStringLiteral("/v720.mp4"), TestHttpServer::Response{.body = QByteArray(20000, 'x')});
        QJsonObject description{{"title", "Unreadable"}, {"duration", 3}};
        description["requested_formats"] = QJsonArray{
            QJsonObject{{"url", server->Url(QStringLiteral("/v720.mp4"))}, {"vcodec", "avc1"}, {"acodec", "none"}},
            QJsonObject{{"url", server->Url(QStringLiteral("/a.m4a"))}, {"vcodec", "none"}, {"acodec", "mp4a.40.2"}}};
        InstallYoutubeDlGiving(description);
        view.profile = WebHdProfile();
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList{QStringLiteral("Error: Invalid data found when processing input")});
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
    }

    void waitsUntilTheStreamsAreServed_data()
    {
        QTest::addColumn<int>("after"); // the latest available_at, in seconds from now
        QTest::addColumn<bool>("part");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("waited");
        QTest::newRow("picture and sound, the later one") << 3 << false << false << 3;
        QTest::newRow("a minute at most") << 600 << false << false << 60;
        QTest::newRow("served already") << -5 << false << false << 0;
        QTest::newRow("a short part, read by FFmpeg") << 3 << true << false << 3;
        QTest::newRow("Stop during the wait") << 600 << false << true << 0;
    }
    void waitsUntilTheStreamsAreServed()
    {
        QFETCH(int, after);
        QFETCH(bool, part);
        QFETCH(bool, stop);
        QFETCH(int, waited);
        const qint64 now = 1767225600;
        WaitClock() = [now] { return QDateTime::fromSecsSinceEpoch(now); };
        const auto usualClock = qScopeGuard([] { WaitClock() = [] { return QDateTime::currentDateTime(); }; });
        ServeStreamMedia();
        QStringList paths{QStringLiteral("/v720.mp4"), QStringLiteral("/a.m4a")};
        QJsonObject description{{"title", "Served"}, {"duration", 3}};
        if (part) {
            const QString longClip = work.filePath(QStringLiteral("served-long.mp4"));
            QVERIFY(testsupport::MakeClip(longClip, 60, QStringLiteral("640x360")));
            server->Route(QStringLiteral("/long.mp4"),
                          TestHttpServer::Response{.body = testsupport::ReadWholeFile(longClip), .ranges = true});
            paths = QStringList{QStringLiteral("/long.mp4")};
            description["url"] = server->Url(paths[0]);
            description["duration"] = 60;
            description["available_at"] = now + after;
            view.partFrom = QStringLiteral("0:30");
            view.partTo = QStringLiteral("0:33");
        } else {
            description["requested_formats"] = QJsonArray{QJsonObject{{"url", server->Url(paths[0])},
                                                                      {"vcodec", "avc1"},
                                                                      {"acodec", "none"},
                                                                      {"available_at", now + after - 2}},
                                                          QJsonObject{{"url", server->Url(paths[1])},
                                                                      {"vcodec", "none"},
                                                                      {"acodec", "mp4a.40.2"},
                                                                      {"available_at", now + after}}};
        }
        InstallYoutubeDlGiving(description);
        const QString prefix = QStringLiteral("The video service makes the video available in");
        // What reached the server by the end of the wait.
        int askedWhileWaiting = -1;
        DownloadJob job(view, view, translator);
        connect(&job, &DownloadJob::StepChanged, this, [&](JobStep step) {
            if (step != JobStep::Waiting && askedWhileWaiting < 0 && !view.progress.texts.filter(prefix).isEmpty()) {
                askedWhileWaiting = 0;
                for (const QString &path : paths)
                    askedWhileWaiting += int(server->RequestsFor(path).size());
            }
        });
        if (stop)
            RunJob(
                job, [&] { return view.progress.Text().startsWith(prefix); }, [&] { job.Stop(); });
        else
            RunJob(job);
        const QStringList countdown = view.progress.texts.filter(prefix);
        if (stop) {
            QCOMPARE(countdown.value(0), prefix + QStringLiteral(" 60 s"));
            QCOMPARE(view.messages, QStringList());
            QCOMPARE(FilesIn(view.folder), QStringList());
            QCOMPARE(askedWhileWaiting, 0);
            QCOMPARE(JobFoldersLeft(), QString());
            return;
        }
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Served.mp3")});
        QCOMPARE(job.SecondsWaited(), waited);
        QCOMPARE(countdown.size(), waited);
        if (waited > 0) {
            QCOMPARE(countdown.first(), prefix + QStringLiteral(" %1 s").arg(waited));
            QCOMPARE(countdown.last(), prefix + QStringLiteral(" 1 s"));
            QCOMPARE(askedWhileWaiting, 0);
        }
        for (const QString &path : paths)
            QVERIFY(!server->RequestsFor(path).isEmpty());
    }

    // Stop and the close command at each step (the cover's fetch among
    // them): nothing is told, nothing is left but a conversion's log; the
    // programs of the step have ended.
    void stopAndClose_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("how");
        for (const char *how : {"stop", "close", "window closed"}) {
            for (const char *step : {"title", "youtube-dl", "transfer", "cover", "probe", "conversion"})
                QTest::addRow("%s during %s", how, step) << QString::fromLatin1(step) << QString::fromLatin1(how);
        }
    }
    // Each step would go on for a minute by itself.
    void stopAndClose()
    {
        QFETCH(QString, step);
        QFETCH(QString, how);
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(Title);
        if (step == QLatin1String("title")) {
            page.pieces = {10, 100};
            page.pauseBetweenPiecesMs = 60000;
        }
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response media =
            testsupport::SlowStream(clip, 2048, step == QLatin1String("transfer") ? 100 : 0);
        // A few pieces, then nothing for a minute.
        if (step == QLatin1String("transfer")) {
            media.stallAt = {8192};
            media.stallMs = 60000;
        }
        server->Route(QStringLiteral("/clip.mp4"), media);
        // A thumbnail whose server says nothing for a minute.
        TestHttpServer::Response thumbnail;
        thumbnail.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/thumbnail.jpg"), thumbnail);
        testsupport::FakeProgram youtubeDl;
        if (step == QLatin1String("youtube-dl"))
            youtubeDl.Sleep(60);
        const QString cover = step == QLatin1String("cover")
            ? QStringLiteral(", \"thumbnail\": \"%1\"").arg(server->Url(QStringLiteral("/thumbnail.jpg")))
            : QString();
        InstallYoutubeDl(youtubeDl.Out(
            QStringLiteral("{\"url\": \"%1\"%2}\n").arg(server->Url(QStringLiteral("/clip.mp4")), cover)));
        // A probe, and an FFmpeg that says nothing for a minute.
        const bool probe = step == QLatin1String("probe");
        const bool conversion = step == QLatin1String("conversion");
        if (probe) {
            view.profile = WebHdProfile();
            testsupport::FakeProgram().Sleep(60).InstallAs(GetProbeProgram());
        }
        if (conversion) {
            view.profile = SlowWebmProfile();
            testsupport::FakeProgram().Sleep(60).InstallAs(GetEncoderProgram());
        }
        const auto realEncoder = qScopeGuard([probe, conversion] {
            if (probe || conversion)
                testsupport::InstallRealEncoder();
        });

        DownloadJob job(view, view, translator);
        JobStep current = JobStep::Idle;
        connect(&job, &DownloadJob::StepChanged, this, [&current](JobStep now) { current = now; });
        const std::function<bool()> reached = [&]() -> bool {
            // Part of the page has come, the rest is awaited.
            if (step == QLatin1String("title"))
                return current == JobStep::Title && !server->RequestsFor(QStringLiteral("/watch?v=clip01")).isEmpty();
            if (step == QLatin1String("youtube-dl"))
                return QFileInfo(YoutubeDlPidFile()).size() > 0;
            if (step == QLatin1String("transfer"))
                return view.progress.position > 0;
            if (step == QLatin1String("cover"))
                return !server->RequestsFor(QStringLiteral("/thumbnail.jpg")).isEmpty();
            if (probe)
                return current == JobStep::Probe;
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
        // At once, not once the step would have ended by itself.
        QVERIFY2(sinceAction.elapsed() < 30000, qPrintable(QString::number(sinceAction.elapsed())));
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
        QCOMPARE(QFileInfo::exists(KeptConversionLogPath()), step == QLatin1String("conversion"));
        QVERIFY(!testsupport::EncoderRunning());
        QVERIFY(!testsupport::ProcessInFileAlive(YoutubeDlPidFile()));
        QVERIFY(view.downloadEnabled);
    }

    // A Stop that comes with the transfer's last bytes, before the transfer
    // has ended, still ends the job: no conversion starts.
    void stopAsTheTransferEnds()
    {
        TestHttpServer::Response stream;
        // The server makes up these bytes, so they are no media. Should a conversion start after
        // all, it would leave a log, and the check below would find it.
        stream.generatedSize = 300000;
        server->Route(QStringLiteral("/clip.mp4"), stream);
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        QFile::remove(KeptConversionLogPath());
        DownloadJob job(view, view, translator);
        // Stays at -1 until the bar is first seen full, and by that also keeps Stop from being
        // posted twice.
        qsizetype stepsAtStop = -1;
        view.progress.moved = [&] {
            // Posted now, it comes after the transfer has ended but
            // before the job hears of it.
            if (view.progress.maximum > 0 && view.progress.position == view.progress.maximum && stepsAtStop < 0) {
                stepsAtStop = view.progress.filled.size();
                // The job is given as the receiver, so a posted Stop is dropped should the job be
                // destroyed first.
                QTimer::singleShot(0, &job, [&job] { job.Stop(); });
            }
        };
        RunJob(job);
        // The callback refers to variables of this function, so it is taken out before they go.
        view.progress.moved = nullptr;
        QVERIFY(stepsAtStop > 0);
        // A stopped conversion would have left its log.
        QVERIFY(!QFileInfo::exists(KeptConversionLogPath()));
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // Streams as today's service describes them: a muxed 360p stream,
    // pictures alone at 720p and 1080p, sound alone; youtube-dl's own
    // selection (Debian's yt-dlp, given the description) picks for each
    // profile, and the job fetches what it picked.
    void streamsForEachProfile_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<int>("height");
        // All formats at once, so that youtube-dl has a real choice; the expected paths show which
        // one the selector led to.
        const QStringList all{"m360", "v720", "v1080", "a"};
        QTest::newRow("MP3: the sound alone") << Mp3Profile().label << all << QStringList{"/a.m4a"} << 0;
        QTest::newRow("720p profile from a 1080p description")
            << WebHdProfile().label << all << QStringList{"/v720.mp4", "/a.m4a"} << 720;
        // The height is checked in the saved file as well, since a small stream scaled up to 1080
        // lines would have the right size but come from another path.
        QTest::newRow("1920x1080 profile: 1080p, not 360p scaled up")
            << "Android (MP4) (1920x1080)" << all << QStringList{"/v1080.mp4", "/a.m4a"} << 1080;
        // H.264 and AAC within the profile's box: copied as they are.
        QTest::newRow("only the muxed stream")
            << WebHdProfile().label << QStringList{"m360"} << QStringList{"/m360.mp4"} << 360;
        // The job fetches no media itself here. The requests under /hls/ are left out of the
        // comparison, so the expected list is empty.
        QTest::newRow("a playlist: FFmpeg reads it") << Mp3Profile().label << QStringList{"hls"} << QStringList() << 0;
    }
    void streamsForEachProfile()
    {
#ifdef Q_OS_WIN
        QSKIP("The formats are chosen by the build machine's yt-dlp, which the Windows test run does not have");
#endif
        QFETCH(QString, profile);
        QFETCH(QStringList, formats);
        QFETCH(QStringList, fetched);
        QFETCH(int, height);
        ServeStreamMedia();
        const QString argumentsFile = InstallDescribingYoutubeDl(formats, QStringLiteral("Described Title"));
        // Set before the job starts, because the selector passed to youtube-dl is derived from the
        // profile.
        view.profile = NamedProfile(profile);
        DownloadJob job(view, view, translator);
        RunJob(job);
        QVERIFY2(view.messages.isEmpty(),
                 qPrintable(view.messages.join(u'\n') + LoadFileText(KeptConversionLogPath()).right(1500)));
        const QString extension = NamedProfile(profile).extension;
        const QString result = view.folder + QStringLiteral("Described Title.") + extension;
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Described Title.") + extension});
        const QStringList kinds = height > 0 ? QStringList{"audio", "video"} : QStringList{"audio"};
        QCOMPARE(testsupport::StreamKinds(result), kinds);
        if (height > 0)
            QCOMPARE(testsupport::VideoHeight(result), height);
        QVERIFY(testsupport::MediaSeconds(result) > 1.5);
        // What the job itself fetched, with the description's headers.
        QStringList requested;
        // The recorded requests are in the order they came, so the comparison also checks that the
        // picture is fetched before the sound.
        for (const QByteArray &request : server->Requests()) {
            const QByteArray path = request.split(' ').value(1);
            if (path.contains("/watch") || path.contains("/hls/"))
                continue;
            requested << QString::fromUtf8(path.mid(path.indexOf('/', 7)));
            QVERIFY2(request.contains("User-Agent: Described-Agent\r\n") && request.contains("X-Described: yes\r\n"),
                     request.constData());
        }
        QCOMPARE(requested, fetched);
        QVERIFY(view.progress.maxima.size() > 0 && view.progress.maxima.last() > 0);
        QCOMPARE(JobFoldersLeft(), QString());
        // The selector went to youtube-dl, and no cookies were asked for.
        const QByteArray arguments = testsupport::ReadWholeFile(argumentsFile);
        // Each argument has its own line in the file, so this finds the option directly followed
        // by its value, and not merely the selector somewhere in the text.
        QVERIFY(arguments.contains("--format\n" + FormatSelectorFor(NamedProfile(profile)).toUtf8() + "\n"));
        // An order of preference is passed for video profiles and left out for sound alone, so
        // both sides of the comparison turn with the profile.
        QCOMPARE(arguments.contains("--format-sort\n" + FormatSortFor(NamedProfile(profile)).toUtf8() + "\n"),
                 !NamedProfile(profile).IsAudio());
        QVERIFY(!arguments.contains("--cookies-from-browser"));
    }

    // The streams youtube-dl chose, converted by the FFmpeg we ship: two
    // downloaded streams joined, and an HLS playlist that FFmpeg reads itself.
    // FFmpeg would send a cookie to any host whose name ends in the
    // playlist's, so it has the description's cookies only when the playlist
    // names nothing elsewhere. The youtube-dl here only prints its choice, so
    // this runs on every system.
    void chosenStreamsConvert_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("estimated");    // youtube-dl's size as a share of the real one; 0: none
        QTest::addColumn<QString>("segmentHost"); // where an HLS playlist's segments are; empty: its own host
        QTest::newRow("picture and sound, sizes unknown")
            << WebHdProfile().label << QStringList{"v720", "a"} << 720 << 0.0 << "";
        QTest::newRow("picture and sound, sizes estimated low")
            << WebHdProfile().label << QStringList{"v720", "a"} << 720 << 0.5 << "";
        QTest::newRow("picture and sound, sizes estimated high")
            << WebHdProfile().label << QStringList{"v720", "a"} << 720 << 1.04 << "";
        QTest::newRow("an HLS playlist to MP3, segments elsewhere")
            << Mp3Profile().label << QStringList{"hls"} << 0 << 0.0 << "localhost";
        QTest::newRow("an HLS playlist to MP4, segments on its host")
            << WebHdProfile().label << QStringList{"hls"} << 720 << 0.0 << "";
        QTest::newRow("an HLS variant playlist elsewhere")
            << Mp3Profile().label << QStringList{"hls"} << 0 << 0.0 << "variant";
    }
    void chosenStreamsConvert()
    {
        QFETCH(QString, profile);
        QFETCH(QStringList, chosen);
        QFETCH(int, height);
        QFETCH(double, estimated);
        QFETCH(QString, segmentHost);
        ServeStreamMedia();
        TestHttpServer::Response playlist;
        playlist.body = media.value(QStringLiteral("/hls/index.m3u8"));
        if (segmentHost == QLatin1String("localhost")) {
            playlist.body.replace("seg", QStringLiteral("http://localhost:%1/hls/seg").arg(server->Port()).toUtf8());
        } else if (segmentHost == QLatin1String("variant")) {
            // A multivariant playlist on its host, its one variant elsewhere.
            TestHttpServer::Response variant = playlist;
            server->Route(QStringLiteral("/hls/variant.m3u8"), variant);
            playlist.body =
                QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000\nhttp://localhost:%1/hls/variant.m3u8\n")
                    .arg(server->Port())
                    .toUtf8();
        }
        server->Route(QStringLiteral("/hls/index.m3u8"), playlist);
        // The sound in pieces, so that the bar is seen on its way.
        TestHttpServer::Response sound;
        sound.body = media.value(QStringLiteral("/a.m4a"));
        sound.pieces = {10000, 10000};
        sound.pauseBetweenPiecesMs = 100;
        server->Route(QStringLiteral("/a.m4a"), sound);
        const QJsonObject headers{{"User-Agent", "Described-Agent"}};
        // As today's yt-dlp gives them: apart from the headers, each with its domain.
        const QString cookies =
            QStringLiteral("SID=secret; Domain=127.0.0.1; Path=/; HSID=also; Domain=127.0.0.1; Path=/");
        QJsonArray requested;
        for (const QString &name : chosen) {
            const bool hls = name == QLatin1String("hls");
            const QString path = hls ? QStringLiteral("/hls/index.m3u8")
                                     : QStringLiteral("/%1.%2").arg(name, name == "a" ? "m4a" : "mp4");
            QJsonObject format{{"url", server->Url(path)},
                               {"protocol", hls ? "m3u8_native" : "https"},
                               {"vcodec", name == "a" ? "none" : "avc1"},
                               {"acodec", name.startsWith('v') ? "none" : "mp4a.40.2"},
                               {"http_headers", headers},
                               {"cookies", cookies}};
            if (estimated > 0)
                format["filesize_approx"] = qRound64(media.value(path).size() * estimated);
            requested.append(format);
        }
        const QJsonObject video{
            {"id", "clip01"}, {"title", "Chosen Streams"}, {"duration", 3}, {"requested_formats", requested}};
        InstallYoutubeDlGiving(video);
        view.profile = NamedProfile(profile);
        DownloadJob job(view, view, translator);
        RunJob(job);
        QVERIFY2(view.messages.isEmpty(),
                 qPrintable(view.messages.join(u'\n') + LoadFileText(KeptConversionLogPath()).right(1500)));
        const QString result = view.folder + QStringLiteral("Chosen Streams.") + NamedProfile(profile).extension;
        const QStringList kinds = height > 0 ? QStringList{"audio", "video"} : QStringList{"audio"};
        QCOMPARE(testsupport::StreamKinds(result), kinds);
        if (height > 0)
            QCOMPARE(testsupport::VideoHeight(result), height);
        QVERIFY(testsupport::MediaSeconds(result) > 1.5);
        if (chosen != QStringList{"hls"}) {
            // The bar of the transfers ends full, and without a total it
            // never runs full for the picture and back for the sound.
            QList<double> transfers = view.progress.filled.mid(0, view.progress.filled.indexOf(-1.0));
            // The conversion starts from an empty bar.
            while (!transfers.isEmpty() && transfers.last() == 0.0)
                transfers.removeLast();
            QVERIFY(!transfers.isEmpty());
            QCOMPARE(transfers.last(), 1.0);
            for (qsizetype i = 1; i < transfers.size() && estimated == 0.0; ++i)
                QVERIFY2(transfers[i] >= transfers[i - 1], qPrintable(QString::number(i)));
            return;
        }
        // The job reads the playlist first, with the cookies given for its
        // host; FFmpeg then reads it again, and its segments.
        const QList<QByteArray> playlistRequests = server->RequestsFor(QStringLiteral("/hls/index.m3u8"));
        QCOMPARE(playlistRequests.size(), 2);
        const bool cookiesAllowed = segmentHost.isEmpty();
        for (const QByteArray &request : playlistRequests)
            QVERIFY2(request.contains("User-Agent: Described-Agent"), request.constData());
        QVERIFY2(playlistRequests[0].contains("SID=secret; HSID=also"), playlistRequests[0].constData());
        QVERIFY2(playlistRequests[1].contains("SID=secret") == cookiesAllowed, playlistRequests[1].constData());
        int segments = 0;
        for (const QByteArray &request : server->Requests()) {
            if (!request.contains("/hls/seg") && !request.contains("/hls/variant"))
                continue;
            ++segments;
            QVERIFY2(request.contains("Host: localhost:") != cookiesAllowed, request.constData());
            QVERIFY2(request.contains("SID=secret") == cookiesAllowed, request.constData());
            QVERIFY(request.contains("User-Agent: Described-Agent"));
        }
        QVERIFY(segments >= 1);
    }

    // Streams that already are what the profile makes are copied, which
    // keeps their picture's size (the HD profile would make it 1280x720);
    // the setting has every stream encoded, and youtube-dl asked without the
    // codecs' order.
    void streamsThatFitAreCopied_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("alwaysEncode");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("height");
        QTest::newRow("360p H.264 and AAC: copied") << QStringList{"m360"} << false << 0 << 360;
        QTest::newRow("the same, louder: the picture copied") << QStringList{"m360"} << false << 7 << 360;
        QTest::newRow("the same, always encoded") << QStringList{"m360"} << true << 0 << 720;
        QTest::newRow("1080p is larger than the profile's box") << QStringList{"v1080", "a"} << false << 0 << 720;
    }
    void streamsThatFitAreCopied()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, alwaysEncode);
        QFETCH(int, volume);
        QFETCH(int, height);
        ServeStreamMedia();
        QJsonArray requested;
        for (const QString &name : chosen) {
            const QString path = QStringLiteral("/%1.%2").arg(name, name == "a" ? "m4a" : "mp4");
            requested.append(QJsonObject{{"url", server->Url(path)},
                                         {"protocol", "https"},
                                         {"vcodec", name == "a" ? "none" : "avc1"},
                                         {"acodec", name.startsWith('v') ? "none" : "mp4a.40.2"}});
        }
        const QJsonObject video{
            {"id", "clip01"}, {"title", "Fitting Streams"}, {"duration", 3}, {"requested_formats", requested}};
        InstallYoutubeDlGiving(video);
        view.profile = WebHdProfile();
        view.alwaysEncode = alwaysEncode;
        view.volume = volume;
        DownloadJob job(view, view, translator);
        QList<JobStep> steps;
        connect(&job, &DownloadJob::StepChanged, this, [&steps](JobStep step) { steps << step; });
        RunJob(job);
        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'\n')));
        const QString result = view.folder + QStringLiteral("Fitting Streams.mp4");
        QCOMPARE(testsupport::StreamKinds(result), (QStringList{"audio", "video"}));
        QCOMPARE(testsupport::VideoHeight(result), height);
        QVERIFY(testsupport::MediaSeconds(result) > 2.5);
        QCOMPARE(steps.contains(JobStep::Probe), !alwaysEncode);
        const QStringList arguments =
            QString::fromUtf8(testsupport::ReadWholeFile(testsupport::YoutubeDlArgumentsFile())).split(u'\n');
        const qsizetype sort = arguments.indexOf(QStringLiteral("--format-sort"));
        QVERIFY(sort >= 0);
        QCOMPARE(arguments.value(sort + 1).contains(QStringLiteral("vcodec:h264")), !alwaysEncode);
    }

    // The profile changed while the job runs: a change during the transfer
    // counts, and sound alone fetched for MP3 has youtube-dl asked again for
    // the MP4's picture; a change once the conversion has begun changes
    // nothing of it (both loudness passes make the MP3 first chosen).
    void profileChangedDuringTheJob_data()
    {
        QTest::addColumn<QString>("when");
        // The name ffprobe reports for the file's format. The MP4 family shares one long name, so
        // the comparison uses it in full.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("MP3 to MP4 during the transfer") << "transfer"
                                                        << "mov,mp4,m4a,3gp,3g2,mj2" << QStringList{"audio", "video"};
        QTest::newRow("MP3 to MP4 between the loudness passes") << "conversion"
                                                                << "mp3" << QStringList{"audio"};
    }
    void profileChangedDuringTheJob()
    {
        QFETCH(QString, when);
        QFETCH(QString, container);
        QFETCH(QStringList, kinds);
#ifdef Q_OS_WIN
        if (when == QLatin1String("transfer"))
            QSKIP("The formats are chosen by the build machine's yt-dlp, which the Windows test run does not have");
#endif
        ServeStreamMedia();
        // The sound slowly, so that the change comes during its transfer.
        TestHttpServer::Response sound;
        sound.body = media.value(QStringLiteral("/a.m4a"));
        sound.pieces = {1000, 1000};
        sound.pauseBetweenPiecesMs = 300;
        server->Route(QStringLiteral("/a.m4a"), sound);
        // During the transfer youtube-dl is asked a second time and has to choose a picture then,
        // which needs the script with the real selection. For the conversion a fixed answer is
        // enough.
        if (when == QLatin1String("transfer")) {
            InstallDescribingYoutubeDl({"m360", "v720", "v1080", "a"}, QStringLiteral("Changed"));
        } else {
            InstallYoutubeDl(testsupport::FakeProgram().Out(
                QStringLiteral(
                    "{\"url\": \"%1\", \"title\": \"Changed\", \"vcodec\": \"none\", \"acodec\": \"mp4a\"}\n")
                    .arg(server->Url(QStringLiteral("/a.m4a")))));
            // Normalising takes two passes of FFmpeg, so the change made while the first one runs
            // lies before the second is started.
            view.volume = NormaliseLoudnessIndex;
        }
        view.profile = Mp3Profile();
        DownloadJob job(view, view, translator);
        RunJob(
            job,
            [&] {
                // For the transfer it is enough that the sound has been requested: its pieces of
                // 1000 bytes with 300 ms between them leave time for the change.
                return when == QLatin1String("transfer") ? !server->RequestsFor(QStringLiteral("/a.m4a")).isEmpty()
                                                         : testsupport::EncoderRunning();
            },
            [&] { view.profile = WebHdProfile(); });
        QVERIFY2(view.messages.isEmpty(),
                 qPrintable(view.messages.join(u'\n') + LoadFileText(KeptConversionLogPath()).right(1500)));
        // The extension follows from the expected container, so a file with the right name but the
        // wrong content fails at the format check.
        const QString extension = container == QLatin1String("mp3") ? QStringLiteral("mp3") : QStringLiteral("mp4");
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Changed.") + extension});
        const QString result = view.folder + QStringLiteral("Changed.") + extension;
        QCOMPARE(testsupport::ContainerFormat(result), container);
        QCOMPARE(testsupport::StreamKinds(result), kinds);
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // What the job tells comes from the chosen pack: a refused stream in
    // German, the sizes over the bar in French units.
    void messagesInTheChosenLanguage()
    {
        const QString packs = qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/Langs/");
        const auto english = qScopeGuard([this] { translator.UsePackFile({}); });
        translator.UsePackFile(packs + QStringLiteral("Deutsch.ini"));
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(Title);
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response refused;
        refused.status = 403;
        refused.body = "no";
        server->Route(QStringLiteral("/clip.mp4"), refused);
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        {
            DownloadJob job(view, view, translator);
            RunJob(job);
        }
        QCOMPARE(
            view.messages,
            QStringList{
                translator.Text(Texts::ErrorPrefix)
                + QStringLiteral(
                    " Der Videodienst hat den Stream verweigert (HTTP 403). youtube-dl ist vielleicht veraltet.")});

        translator.UsePackFile(packs + QStringLiteral("Français.ini"));
        TestHttpServer::Response stream;
        stream.generatedSize = 400000;
        server->Route(QStringLiteral("/clip.mp4"), stream);
        view.progress = testsupport::RecordedProgress();
        {
            DownloadJob job(view, view, translator);
            RunJob(job);
        }
        QVERIFY2(view.progress.texts.filter(QStringLiteral(" Ko / 390")).size() > 0,
                 qPrintable(view.progress.texts.join(u'|')));

        translator.UsePackFile(packs + QStringLiteral("Español.ini"));
        InstallYoutubeDl(testsupport::FakeProgram().Out(QStringLiteral("not a description\n")));
        view.messages.clear();
        {
            DownloadJob job(view, view, translator);
            RunJob(job);
        }
        QCOMPARE(view.messages, QStringList{QStringLiteral("Error: youtube-dl no dio ninguna descripción del vídeo")});
    }

    // A youtube-dl new enough gets the JavaScript runtime; an older one
    // (which would refuse the option) does not. Without any runtime, a
    // failure that one would mend offers the update, which fetches it.
    void javaScriptRuntime_data()
    {
        QTest::addColumn<QString>("youtubeDlVersion");
        QTest::addColumn<bool>("runtime");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("runtimeArguments");
        QTest::newRow("current youtube-dl") << "2026.01.01" << true << "" << QStringList{"--js-runtimes", "deno:DENO"};
        QTest::newRow("the first that takes it")
            << "2025.11.12" << true << "" << QStringList{"--js-runtimes", "deno:DENO"};
        QTest::newRow("older youtube-dl") << "2025.11.11" << true << "" << QStringList{};
        QTest::newRow("no runtime, formats missing")
            << "2026.01.01" << false << "Requested format is not available" << QStringList{};
        QTest::newRow("a runtime, formats missing")
            << "2026.01.01" << true << "Requested format is not available" << QStringList{"--js-runtimes", "deno:DENO"};
    }
    void javaScriptRuntime()
    {
        QFETCH(QString, youtubeDlVersion);
        QFETCH(bool, runtime);
        QFETCH(QString, failure);
        QFETCH(QStringList, runtimeArguments);
        // Nothing of this machine's: an empty PATH and no runtime of ours.
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(bin.path())));
        QDir(OwnDenoFolder()).removeRecursively();
        view.jsRuntime = runtime ? testsupport::FakeProgram()
                                       .Out(QStringLiteral("deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)\n"))
                                       .InstallAs(bin.filePath(QStringLiteral("deno-chosen")))
                                 : QString();
        const auto noChoice = qScopeGuard([this] { view.jsRuntime.clear(); });
        const QString arguments = work.filePath(QStringLiteral("youtube-dl-arguments"));
        QFile::remove(arguments);
        InstallYoutubeDl(
            testsupport::FakeProgram()
                .Write(arguments, QStringLiteral("${args}"))
                .Then(failure.isEmpty() ? testsupport::FakeProgram().Out(
                          QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4"))))
                                        : testsupport::FakeProgram()
                                              .Err(QStringLiteral("ERROR: [youtube] clip01: %1\n").arg(failure))
                                              .Exit(1)));
        RememberYoutubeDlVersion(YoutubeDlToRun(), youtubeDlVersion);
        const auto versionForgotten = qScopeGuard([] { RememberYoutubeDlVersion(YoutubeDlToRun(), QString()); });
        TestHttpServer::Response media;
        media.body = clip;
        server->Route(QStringLiteral("/clip.mp4"), media);
        {
            DownloadJob job(view, view, translator);
            RunJob(job);
        }
        const QStringList given = LoadFileText(arguments).split(u'\n');
        QStringList expected = runtimeArguments;
        expected.replaceInStrings(QStringLiteral("DENO"), QDir::toNativeSeparators(view.jsRuntime));
        QCOMPARE(given.mid(0, expected.size()), expected);
        QVERIFY(!given.mid(expected.size()).contains(QStringLiteral("--js-runtimes")));
        if (failure.isEmpty()) {
            QCOMPARE(view.messages, QStringList());
        } else if (runtime) {
            // Formats still missing with a runtime: youtube-dl is too old.
            QCOMPARE(view.kinds, QList<JobMessageKind>{JobMessageKind::OutdatedYoutubeDl});
        } else {
            QCOMPARE(view.kinds, QList<JobMessageKind>{JobMessageKind::MissingJsRuntime});
            QCOMPARE(view.messages,
                     QStringList{QStringLiteral("Error: [youtube] clip01: %1\n\n%2")
                                     .arg(failure, Texts::JsRuntimeNeeded.defaultText)});
        }
    }

    // A consent page in place of the watch page never names the file; the
    // chosen browser's cookies reach youtube-dl.
    void consentPageAndCookies()
    {
#ifdef Q_OS_WIN
        QSKIP("The formats are chosen by the build machine's yt-dlp, which the Windows test run does not have");
#endif
        ServeStreamMedia();
        TestHttpServer::Response consent;
        // This title would pass for a video's name. The file must be called after youtube-dl's
        // title instead.
        consent.body = "<html><head><title>Before you continue to YouTube</title></head></html>";
        server->Route(QStringLiteral("/watch?v=clip01"), consent);
        const QString argumentsFile = InstallDescribingYoutubeDl({"a"}, QStringLiteral("Real Title"));
        view.cookies = QStringLiteral("firefox");
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Real Title.mp3")});
        // The option and its value are neighbouring lines in the noted arguments. The script
        // removes them only after it has written the list.
        QVERIFY(testsupport::ReadWholeFile(argumentsFile).contains("--cookies-from-browser\nfirefox\n"));
    }

    // youtube-dl asks for sign-in: the message points to the browser setting,
    // and youtube-dl is not updated for it.
    void signInPointsToTheCookiesSetting()
    {
        int mendings = 0;
        view.mend = [&mendings](std::function<void(bool)>) {
            ++mendings;
            return false;
        };
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(Title);
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        InstallYoutubeDlFailing(QStringLiteral("ERROR: [youtube] clip01: Sign in to confirm you're not a bot. Use "
                                               "--cookies-from-browser or --cookies for the authentication."));
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages.size(), 1);
        QVERIFY(view.messages[0].startsWith(QStringLiteral("Error: [youtube] clip01: Sign in to confirm")));
        QVERIFY(view.messages[0].endsWith(QStringLiteral("\n\n") + Texts::SignInNeeded.defaultText));
        // The service flags the address; a newer youtube-dl rarely passes its check.
        QCOMPARE(view.kinds, QList<JobMessageKind>{JobMessageKind::Warning});
        QCOMPARE(mendings, 0);
    }

    // Normalised loudness: a quiet and a loud clip both come out at -16 LUFS,
    // the bar's two halves filled by the two passes; a video without sound
    // is converted as it is.
    void loudnessIsNormalised_data()
    {
        QTest::addColumn<double>("decibels");
        QTest::addColumn<QString>("profile");
        QTest::newRow("quiet, to MP3") << -40.0 << Mp3Profile().label;
        QTest::newRow("loud, to MP3") << -1.0 << Mp3Profile().label;
        QTest::newRow("quiet, to Ogg Vorbis") << -40.0 << "Vorbis Audio (OGG)";
        QTest::newRow("no sound at all, to MP4") << qQNaN() << WebHdProfile().label;
    }
    void loudnessIsNormalised()
    {
        QFETCH(double, decibels);
        QFETCH(QString, profile);
        const bool sound = !qIsNaN(decibels);
        const QString tone = work.filePath(QStringLiteral("tone%1.mp4").arg(decibels));
        if (sound)
            QVERIFY(testsupport::MakeToneClip(tone, 8, decibels));
        else
            QVERIFY(testsupport::RunTool(testsupport::Tool("ffmpeg"),
                                         {"-v", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc=size=320x240:rate=25:duration=3", "-c:v", "libx264", "-preset",
                                          "ultrafast", "-pix_fmt", "yuv420p", "-f", "mp4", tone})
                        .Succeeded());
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("Tone"));
        server->Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response media;
        media.body = testsupport::ReadWholeFile(tone);
        server->Route(QStringLiteral("/tone.mp4"), media);
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/tone.mp4")));
        view.profile = NamedProfile(profile);
        view.volume = NormaliseLoudnessIndex;
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        const QString result = view.folder + QStringLiteral("Tone.") + NamedProfile(profile).extension;
        QVERIFY(QFileInfo::exists(result));
        if (!sound) {
            QCOMPARE(testsupport::StreamKinds(result), QStringList{"video"});
            return;
        }
        const double loudness = testsupport::IntegratedLoudness(result);
        QVERIFY2(qAbs(loudness + 16.0) <= 1.0, qPrintable(QString::number(loudness)));
        QVERIFY(qAbs(testsupport::IntegratedLoudness(tone) + 16.0) > 5.0);
    }

    // Our own yt-dlp, when there, is the one a job runs.
    void oursIsRunWhenThere()
    {
        ServePageAndClip();
        // The program in the application folder would end the job with an error, so a wrong choice
        // shows at once in the messages.
        InstallYoutubeDlFailing(QStringLiteral("ERROR: the application folder's youtube-dl ran"));
        QVERIFY(QDir().mkpath(OwnYoutubeDlFolder()));
        testsupport::FakeProgram()
            .Out(QStringLiteral("{\"url\": \"%1\", \"title\": \"Ours\"}\n")
                     .arg(server->Url(QStringLiteral("/clip.mp4"))))
            .InstallAs(OwnYoutubeDlProgram());
        DownloadJob job(view, view, translator);
        RunJob(job);
        // Removed before the first check, because a failed check leaves the function, and this
        // program would then be run by the tests that follow.
        QFile::remove(OwnYoutubeDlProgram());
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Ours.mp3")});
    }

    // A job that is destroyed while it runs (the program ends) leaves no
    // program and no file behind.
    // The saved file says what it is: youtube-dl's title, the uploader, the
    // date and the page, and the thumbnail as a square cover. A cover that
    // cannot be had leaves the file without one, never the job failed; with
    // the setting off the file has no tags but FFmpeg's own.
    void tagsAndCover_data()
    {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QString>("cover");
        // The picture is 1280x720, and a square cover of it has the smaller side, 720x720.
        QTest::newRow("tags and cover") << "picture" << true << "720x720";
        QTest::newRow("no thumbnail") << "" << true << "";
        QTest::newRow("thumbnail not found") << "404" << true << "";
        QTest::newRow("thumbnail that is no picture") << "text" << true << "";
        QTest::newRow("setting off") << "picture" << false << "";
    }
    // The clip and its description are the same in all rows; only the thumbnail's answer and the
    // tags setting differ. The sound file itself must be saved in each case.
    void tagsAndCover()
    {
        QFETCH(QString, thumbnail);
        QFETCH(bool, tags);
        QFETCH(QString, cover);
        ServePageAndClip();
        const QByteArray picture =
            testsupport::MakePicture(work.filePath(QStringLiteral("thumbnail.jpg")), QStringLiteral("1280x720"));
        QVERIFY(!picture.isEmpty());
        TestHttpServer::Response image;
        image.body = thumbnail == QLatin1String("text") ? QByteArray("<html>nothing</html>") : picture;
        // The status decides whether the picture can be had, while the body decides whether it is
        // one. These are two different failures, and neither may stop the job.
        image.status = thumbnail == QLatin1String("404") ? 404 : 200;
        server->Route(QStringLiteral("/vi/clip01/maxresdefault.jpg"), image);
        QJsonObject description{{"url", server->Url(QStringLiteral("/clip.mp4"))},
                                {"title", "Described \"Title\" 100%"},
                                {"uploader", "Some Channel"},
                                {"upload_date", "20240506"},
                                {"webpage_url", "https://www.youtube.com/watch?v=clip01"},
                                {"chapters",
                                 QJsonArray{QJsonObject{{"start_time", 0}, {"end_time", 1.5}, {"title", "One"}},
                                            QJsonObject{{"start_time", 1.5}, {"end_time", 3}, {"title", "Two"}}}}};
        if (!thumbnail.isEmpty())
            description["thumbnail"] = server->Url(QStringLiteral("/vi/clip01/maxresdefault.jpg"));
        InstallYoutubeDlGiving(description);
        view.tags = tags;
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        // Named after youtube-dl's title, without what a file name cannot hold.
        const QString result = view.folder + QStringLiteral("Described Title 100%.mp3");
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Described Title 100%.mp3")});
        const QMap<QString, QString> written = testsupport::MediaTags(result);
        // The title tag keeps its quotation marks, although the file name has lost them. The date
        // 20240506 is written as 2024-05-06, and chapters start at their time in milliseconds, so
        // 1.5 seconds read as 1500.
        if (tags) {
            QCOMPARE(written.value(QStringLiteral("title")), QStringLiteral("Described \"Title\" 100%"));
            QCOMPARE(written.value(QStringLiteral("artist")), QStringLiteral("Some Channel"));
            QCOMPARE(written.value(QStringLiteral("date")), QStringLiteral("2024-05-06"));
            QCOMPARE(written.value(QStringLiteral("comment")),
                     QStringLiteral("https://www.youtube.com/watch?v=clip01"));
            QCOMPARE(testsupport::MediaChapters(result), (QStringList{"0 One", "1500 Two"}));
        } else {
            QCOMPARE(testsupport::MediaChapters(result), QStringList());
            // Without tags only FFmpeg's own entry remains, so a list with any other key shows
            // that something was written after all.
            QCOMPARE(written.keys(), QStringList{QStringLiteral("encoder")});
        }
        QCOMPARE(testsupport::CoverSize(result), cover);
        QVERIFY(testsupport::MediaSeconds(result) > 2.5);
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A part of the video: exactly that part is saved, to the frame, in a
    // video profile and a sound one; text that is no time and a start after
    // the end are refused before anything is fetched, a part beyond the video
    // once youtube-dl has told its length.
    void partOfTheVideo_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("seconds"); // the saved part's length
        QTest::addColumn<QString>("message");
        QTest::newRow("start only, MP4") << WebHdProfile().label << "1"
                                         << "" << 2.0 << "";
        QTest::newRow("end only, MP4") << WebHdProfile().label << ""
                                       << "0:02" << 2.0 << "";
        QTest::newRow("both, MP3") << Mp3Profile().label << " 0.5"
                                   << "0:00:02.5" << 2.0 << "";
        QTest::newRow("no time") << Mp3Profile().label << "1:75"
                                 << "" << 0.0 << "\"1:75\" is no time of the video: write h:mm:ss, m:ss or seconds.";
        QTest::newRow("start after the end") << Mp3Profile().label << "2"
                                             << "1" << 0.0 << "The part must start before it ends.";
        QTest::newRow("an end of 0") << Mp3Profile().label << ""
                                     << "0" << 0.0 << "The part must start before it ends.";
        QTest::newRow("an end of 0:00") << Mp3Profile().label << ""
                                        << "0:00" << 0.0 << "The part must start before it ends.";
        QTest::newRow("beyond the video") << Mp3Profile().label << ""
                                          << "0:10" << 0.0 << "The part goes beyond the end of the video (0:00:03).";
    }
    void partOfTheVideo()
    {
        QFETCH(QString, profile);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, seconds);
        QFETCH(QString, message);
        ServePageAndClip();
        InstallYoutubeDl(
            testsupport::FakeProgram().Out(QStringLiteral("{\"url\": \"%1\", \"title\": \"Part\", \"duration\": 3}\n")
                                               .arg(server->Url(QStringLiteral("/clip.mp4")))));
        view.profile = NamedProfile(profile);
        view.partFrom = from;
        view.partTo = to;
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(FilesIn(view.folder), QStringList());
            QVERIFY(server->RequestsFor(QStringLiteral("/clip.mp4")).isEmpty());
            if (!message.contains(QLatin1String("beyond")))
                QVERIFY(server->RequestsFor(QStringLiteral("/watch?v=clip01")).isEmpty());
            return;
        }
        const QString result = view.folder + QStringLiteral("Part.") + view.profile.extension;
        // To the frame: one picture (25 a second), or one MP3 frame and its padding.
        if (view.profile.IsAudio()) {
            QVERIFY2(std::abs(testsupport::MediaSeconds(result) - seconds) <= 0.05,
                     qPrintable(QString::number(testsupport::MediaSeconds(result))));
        } else {
            const testsupport::ToolRun probe = testsupport::RunTool(
                testsupport::Tool("ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", result},
                testsupport::ToolAwaited::Output);
            QVERIFY(probe.Succeeded());
            const double picture = probe.output.trimmed().toDouble();
            QVERIFY2(std::abs(picture - seconds) <= 0.041, qPrintable(QString::number(picture)));
        }
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A part keeps the chapters and the subtitle cues it overlaps, counted
    // from its own start.
    void partKeepsItsChaptersAndSubtitles()
    {
        ServePageAndClip();
        server->Route(QStringLiteral("/sub/de.vtt"),
                      TestHttpServer::Response{.body = "WEBVTT\n\n00:00:00.200 --> 00:00:00.800\nEins\n\n"
                                                       "00:00:00.600 --> 00:00:01.400\nSchon da\n\n"
                                                       "00:00:01.500 --> 00:00:02.500\nZwei\n"});
        const QJsonObject description{
            {"url", server->Url(QStringLiteral("/clip.mp4"))},
            {"title", "Part"},
            {"duration", 3},
            {"chapters",
             QJsonArray{QJsonObject{{"start_time", 0}, {"end_time", 1}, {"title", "One"}},
                        QJsonObject{{"start_time", 1}, {"end_time", 2}, {"title", "Two"}},
                        QJsonObject{{"start_time", 2}, {"end_time", 3}, {"title", "Three"}}}},
            {"subtitles",
             QJsonObject{
                 {"de",
                  QJsonArray{QJsonObject{{"ext", "vtt"}, {"url", server->Url(QStringLiteral("/sub/de.vtt"))}}}}}}};
        InstallYoutubeDlGiving(description);
        view.profile = WebHdProfile();
        view.partFrom = QStringLiteral("1");
        view.subtitleKind = SubtitleKind::Own;
        view.subtitleLanguages = {QStringLiteral("de")};
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        const QString result = view.folder + QStringLiteral("Part.mp4");
        QCOMPARE(testsupport::MediaChapters(result), (QStringList{"0 Two", "1000 Three"}));
        QCOMPARE(testsupport::SubtitleStreams(result), QStringList{QStringLiteral("mov_text,deu")});
        // The track read back: the cue on screen as the part starts, from
        // its start, and the one half a second into it.
        const testsupport::ToolRun read = testsupport::RunTool(
            testsupport::Tool("ffmpeg"), {"-v", "error", "-i", result, "-map", "0:s:0", "-f", "srt", "-"},
            testsupport::ToolAwaited::Output);
        QVERIFY(read.Succeeded());
        const QByteArray track = QByteArray(read.output).replace("\r\n", "\n");
        QCOMPARE(
            track,
            QByteArray("1\n00:00:00,000 --> 00:00:00,400\nSchon da\n\n2\n00:00:00,500 --> 00:00:01,500\nZwei\n\n"));
    }

    // An album cut at its chapters: one file each, "NN - <chapter>" in a
    // folder named after the video, tagged with the chapter's title, the
    // video's title as album, its track of the count and the cover; without
    // the tags setting only what places it in the album. Of a part, only
    // the chapters it overlaps. A video without chapters, or a video
    // profile, gives one file as ever.
    void albumSplitByChapters_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("chapters");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("cover");
        // The colon of the video's title is dropped from the folder's name but stays in the album
        // tag, which albumSplitByChapters() compares separately.
        const QString album = QStringLiteral("Live at the Hall/");
        QTest::newRow("MP3, tags and cover")
            << Mp3Profile().label << true << "" << true
            << QStringList{album + "01 - Intro.mp3", album + "02 - Two the middle.mp3", album + "03 - Finale.mp3"}
            << "720x720";
        QTest::newRow("Ogg, tags and cover")
            << NamedProfile(u"Vorbis Audio (OGG)").label << true << "" << true
            << QStringList{album + "01 - Intro.ogg", album + "02 - Two the middle.ogg", album + "03 - Finale.ogg"}
            << "720x720";
        QTest::newRow("WAV, tags off") << WavProfile().label << false << "" << true
                                       << QStringList{album + "01 - Intro.wav", album + "02 - Two the middle.wav",
                                                      album + "03 - Finale.wav"}
                                       << "";
        // The first chapter lies before the part. The two that remain are counted anew from 01,
        // and not from their place in the whole video.
        QTest::newRow("a part") << Mp3Profile().label << true << "1" << true
                                << QStringList{album + "01 - Two the middle.mp3", album + "02 - Finale.mp3"}
                                << "720x720";
        QTest::newRow("no chapters") << Mp3Profile().label << true << "" << false << QStringList{"Live at the Hall.mp3"}
                                     << "720x720";
        QTest::newRow("video profile") << WebHdProfile().label << true << "" << true
                                       << QStringList{"Live at the Hall.mp4"} << "";
    }
    void albumSplitByChapters()
    {
        QFETCH(QString, profile);
        QFETCH(bool, tags);
        QFETCH(QString, from);
        QFETCH(bool, chapters);
        QFETCH(QStringList, files);
        QFETCH(QString, cover);
        ServePageAndClip();
        const QByteArray picture =
            testsupport::MakePicture(work.filePath(QStringLiteral("thumbnail.jpg")), QStringLiteral("1280x720"));
        server->Route(QStringLiteral("/thumb.jpg"), TestHttpServer::Response{.body = picture});
        const QStringList titles{QStringLiteral("Intro"), QStringLiteral("Two: the middle"), QStringLiteral("Finale")};
        QJsonObject description =
            AlbumDescription(QStringLiteral("Live: at the Hall"), chapters ? titles : QStringList(), 1);
        description["uploader"] = "Some Band";
        description["duration"] = 3;
        description["thumbnail"] = server->Url(QStringLiteral("/thumb.jpg"));
        InstallYoutubeDlGiving(description);
        view.profile = NamedProfile(profile);
        view.tags = tags;
        view.partFrom = from;
        view.oneFilePerChapter = true;
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesBelow(view.folder), files);
        // A slash in the first expected path means a folder of chapters. The job's result is then
        // that folder, without a slash at its end, and otherwise the single file.
        const bool split = files.constFirst().contains(u'/');
        QCOMPARE(job.Result(), view.folder + (split ? QStringLiteral("Live at the Hall") : files.constFirst()));
        QCOMPARE(JobFoldersLeft(), QString());
        if (files.size() == 1) {
            QVERIFY(testsupport::MediaSeconds(view.folder + files.constFirst()) > 2.5);
            return;
        }
        // A part leaves out chapters at the beginning, so the last titles are the ones to expect:
        // for two files mid(1) gives the second and third.
        const QStringList named = titles.mid(3 - files.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString file = view.folder + files[i];
            const QMap<QString, QString> written = testsupport::MediaTags(file);
            QCOMPARE(written.value(QStringLiteral("title")), named[i]);
            QCOMPARE(written.value(QStringLiteral("album")), QStringLiteral("Live: at the Hall"));
            // The count is that of the saved files, so the first chapter of a part reads 1/2 while
            // the whole album has 1/3.
            QCOMPARE(written.value(QStringLiteral("track")), QStringLiteral("%1/%2").arg(i + 1).arg(files.size()));
            // Title, album and track are written in either case, since they place the file in the
            // album. The artist belongs to the tags setting.
            QCOMPARE(written.value(QStringLiteral("artist")), tags ? QStringLiteral("Some Band") : QString());
            QCOMPARE(testsupport::CoverSize(file), cover);
            // A file per chapter holds no chapters of the whole.
            QCOMPARE(testsupport::MediaChapters(file), QStringList());
            const double seconds = testsupport::MediaSeconds(file);
            QVERIFY2(std::abs(seconds - 1.0) <= 0.1, qPrintable(files[i] + u' ' + QString::number(seconds)));
        }
    }

    // A file where the album's folder would be: the job fails with the
    // reason, and leaves neither a chapter nor the converted whole behind.
    void albumFolderInTheWay()
    {
        ServePageAndClip();
        InstallYoutubeDlGiving(AlbumDescription(QStringLiteral("Album"), {"One", "Two"}, 1.5));
        // A file bears the name the folder should have, so the folder cannot be made after the
        // conversion is already done.
        testsupport::WriteWholeFile(view.folder + QStringLiteral("Album"), "in the way");
        view.oneFilePerChapter = true;
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages.size(), 1);
        // Only the beginning is compared; after the colon comes the system's reason, whose words
        // differ.
        QVERIFY2(view.messages[0].startsWith(QStringLiteral("Error: Cannot write into the folder \"%1\": ")
                                                 .arg(QDir::toNativeSeparators(view.folder + QStringLiteral("Album")))),
                 qPrintable(view.messages[0]));
        // The file that was in the way must still be there, and nothing beside it.
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Album")});
        QCOMPARE(job.Result(), QString());
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A short part of a long video is read by FFmpeg from the service
    // itself: the job fetches nothing, far less than the stream is sent, and
    // the part is still exact.
    void shortPartIsReadFromTheService()
    {
        const QString longClip = work.filePath(QStringLiteral("long.mp4"));
        QVERIFY(testsupport::MakeClip(longClip, 60, QStringLiteral("640x360")));
        const QByteArray body = testsupport::ReadWholeFile(longClip);
        ServePageAndClip();
        // Sent no faster than a reader takes it, so that what a reader never
        // asked for stays unsent.
        TestHttpServer::Response stream = testsupport::SlowStream(body, 16384, 5);
        stream.ranges = true;
        server->Route(QStringLiteral("/long.mp4"), stream);
        InstallYoutubeDl(
            testsupport::FakeProgram().Out(QStringLiteral("{\"url\": \"%1\", \"title\": \"Long\", \"duration\": 60}\n")
                                               .arg(server->Url(QStringLiteral("/long.mp4")))));
        view.partFrom = QStringLiteral("0:30");
        view.partTo = QStringLiteral("0:36");
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        const QString result = view.folder + QStringLiteral("Long.mp3");
        QVERIFY2(std::abs(testsupport::MediaSeconds(result) - 6.0) <= 0.05,
                 qPrintable(QString::number(testsupport::MediaSeconds(result))));
        const QList<QByteArray> asked = server->RequestsFor(QStringLiteral("/long.mp4"));
        QVERIFY(!asked.isEmpty());
        for (const QByteArray &request : asked)
            QVERIFY2(request.contains("Lavf"), request.constData());
        QVERIFY2(
            server->BodyBytesFor(QStringLiteral("/long.mp4")) < body.size() / 2,
            qPrintable(
                QStringLiteral("%1 of %2").arg(server->BodyBytesFor(QStringLiteral("/long.mp4"))).arg(body.size())));
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A short part of a signed-in stream is not read by FFmpeg, which would
    // follow a redirect with the cookies to any host whose name ends in the
    // stream's: our own transfer fetches it and keeps them to their host.
    // Today's yt-dlp gives a format's cookies apart, an older one as a header.
    void signedInPartKeepsItsCookies_data()
    {
        QTest::addColumn<bool>("cookiesField");
        QTest::newRow("the format's cookies") << true;
        QTest::newRow("a Cookie header") << false;
    }
    void signedInPartKeepsItsCookies()
    {
        QFETCH(bool, cookiesField);
        const QString longClip = work.filePath(QStringLiteral("signed-in.mp4"));
        QVERIFY(testsupport::MakeClip(longClip, 20, QStringLiteral("160x120")));
        ServePageAndClip();
        server->Route(
            QStringLiteral("/redirect.mp4"),
            TestHttpServer::Response{.status = 302, .extraHeaders = {"Location: http://evilmedia.test/signed-in.mp4"}});
        server->Route(QStringLiteral("/signed-in.mp4"),
                      TestHttpServer::Response{.body = testsupport::ReadWholeFile(longClip), .ranges = true});
        QJsonObject format{{"url", "http://media.test/redirect.mp4"}, {"title", "Signed In"}, {"duration", 20}};
        if (cookiesField) {
            format["http_headers"] = QJsonObject{{"User-Agent", "Described-Agent"}};
            format["cookies"] = QStringLiteral("SID=secret; Domain=.media.test; Path=/; Expires=4102444800");
        } else {
            format["http_headers"] = QJsonObject{{"User-Agent", "Described-Agent"}, {"Cookie", "SID=secret"}};
        }
        InstallYoutubeDlGiving(format);
        view.partFrom = QStringLiteral("0:10");
        view.partTo = QStringLiteral("0:14");
        DownloadJob job(view, view, translator);
        RunJob(job);
        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'\n')));
        const QString result = view.folder + QStringLiteral("Signed In.mp3");
        QVERIFY2(std::abs(testsupport::MediaSeconds(result) - 4.0) <= 0.05,
                 qPrintable(QString::number(testsupport::MediaSeconds(result))));
        const QList<QByteArray> asked = server->RequestsFor(QStringLiteral("/redirect.mp4"));
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.first().contains("Cookie: SID=secret"), asked.first().constData());
        const QList<QByteArray> elsewhere = server->RequestsFor(QStringLiteral("/signed-in.mp4"));
        QVERIFY(!elsewhere.isEmpty());
        for (const QByteArray &request : elsewhere)
            QVERIFY2(!request.contains("SID=secret"), request.constData());
    }

    // The description's subtitles are fetched with the job: into an MP4 as
    // text tracks, beside an MP3 as SubRip files; one that cannot be fetched
    // or read is left out, and the saved file's message names it with why.
    void subtitlesOfAJob_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ownStatus");       // the answer for the own German track
        QTest::addColumn<QByteArray>("ownBody");  // and its body
        QTest::addColumn<int>("ownStallMs");      // nothing sent for this long
        QTest::addColumn<qint64>("ownSize");      // a body this large, else ownBody
        QTest::addColumn<QStringList>("written"); // the MP4's subtitle languages, or the files beside the MP3
        QTest::addColumn<QStringList>("told");
        const QByteArray german = "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHallo\n";
        QTest::newRow("MP4, own and automatic") << WebHdProfile().label << 2 << 200 << german << 0 << qint64(-1)
                                                << QStringList{"deu", "eng"} << QStringList();
        QTest::newRow("MP4, own only") << WebHdProfile().label << 1 << 200 << german << 0 << qint64(-1)
                                       << QStringList{"deu"} << QStringList();
        QTest::newRow("MP4, own one not to be had")
            << WebHdProfile().label << 2 << 404 << german << 0 << qint64(-1) << QStringList{"eng"}
            << QStringList{"Saved without the subtitles in de (the server answered 404)."};
        QTest::newRow("MP4, own one a web page")
            << WebHdProfile().label << 2 << 200 << QByteArray("<!DOCTYPE html><html>Sign in</html>") << 0 << qint64(-1)
            << QStringList{"eng"} << QStringList{"Saved without the subtitles in de (not readable as subtitles)."};
        QTest::newRow("MP3: beside it") << Mp3Profile().label << 2 << 200 << german << 0 << qint64(-1)
                                        << QStringList{"Described.de.srt", "Described.en.srt", "Described.mp3"}
                                        << QStringList();
        QTest::newRow("MP3: one refused")
            << Mp3Profile().label << 2 << 429 << german << 0 << qint64(-1)
            << QStringList{"Described.en.srt", "Described.mp3"}
            << QStringList{"Saved without the subtitles in de (the server answered 429)."};
        QTest::newRow("MP3: one too slow") << Mp3Profile().label << 2 << 200 << german << 5000 << qint64(-1)
                                           << QStringList{"Described.en.srt", "Described.mp3"}
                                           << QStringList{"Saved without the subtitles in de (no answer within 1 s)."};
        QTest::newRow("MP3: one too large")
            << Mp3Profile().label << 2 << 200 << german << 0 << qint64(4 * 1024 * 1024 + 1)
            << QStringList{"Described.en.srt", "Described.mp3"}
            << QStringList{"Saved without the subtitles in de (larger than 4 MiB)."};
    }
    void subtitlesOfAJob()
    {
        QFETCH(QString, profile);
        QFETCH(int, kind);
        QFETCH(int, ownStatus);
        QFETCH(QByteArray, ownBody);
        QFETCH(int, ownStallMs);
        QFETCH(qint64, ownSize);
        QFETCH(QStringList, written);
        QFETCH(QStringList, told);
        ServePageAndClip();
        server->Route(
            QStringLiteral("/sub/de.vtt"),
            TestHttpServer::Response{
                .status = ownStatus, .body = ownBody, .generatedSize = ownSize, .stallBeforeHeadersMs = ownStallMs});
        const int timeLimit = std::exchange(SubtitleTimeLimitMs(), 1000);
        const auto restore = qScopeGuard([timeLimit] { SubtitleTimeLimitMs() = timeLimit; });
        server->Route(QStringLiteral("/sub/en.vtt"),
                      TestHttpServer::Response{.body = "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nHello\n"});
        const auto track = [this](const char *path) {
            return QJsonArray{QJsonObject{{"ext", "vtt"}, {"url", server->Url(QLatin1String(path))}}};
        };
        const QJsonObject description{
            {"url", server->Url(QStringLiteral("/clip.mp4"))},
            {"title", "Described"},
            {"subtitles", QJsonObject{{"de", track("/sub/de.vtt")}}},
            {"automatic_captions", QJsonObject{{"en", track("/sub/en.vtt")}, {"fr", track("/sub/fr.vtt")}}}};
        InstallYoutubeDlGiving(description);
        view.profile = NamedProfile(profile);
        view.subtitleKind = static_cast<SubtitleKind>(kind);
        view.subtitleLanguages = {QStringLiteral("de"), QStringLiteral("en")};
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, told);
        QVERIFY(server->RequestsFor(QStringLiteral("/sub/fr.vtt")).isEmpty());
        if (view.profile.IsAudio()) {
            QCOMPARE(FilesIn(view.folder), written);
        } else {
            const QString result = view.folder + QStringLiteral("Described.mp4");
            QStringList languages;
            for (const QString &stream : testsupport::SubtitleStreams(result))
                languages << stream.section(u',', 1);
            QCOMPARE(languages, written);
            QVERIFY(testsupport::StreamKinds(result).contains(QStringLiteral("video")));
        }
        QCOMPARE(job.Result().isEmpty(), false);
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A subtitle language is part of a file's name beside the result: a key
    // of the description that is no language tag (youtube-dl takes it raw
    // from a page) is never taken, so nothing is written outside the folder.
    void subtitleLanguageIsNoPath()
    {
        ServePageAndClip();
        server->Route(QStringLiteral("/sub/x.vtt"),
                      TestHttpServer::Response{.body = "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nOut\n"});
        const QJsonObject description{
            {"url", server->Url(QStringLiteral("/clip.mp4"))},
            {"title", "Described"},
            {"subtitles",
             QJsonObject{
                 {"en-x/../../escaped",
                  QJsonArray{QJsonObject{{"ext", "vtt"}, {"url", server->Url(QStringLiteral("/sub/x.vtt"))}}}}}}};
        InstallYoutubeDlGiving(description);
        // A folder of that name, as a path through it needs on this system
        // (Windows resolves ".." in a path without one).
        QVERIFY(QDir().mkpath(view.folder + QStringLiteral("Described.en-x")));
        view.profile = Mp3Profile();
        view.subtitleKind = SubtitleKind::Own;
        view.subtitleLanguages = {QStringLiteral("en")};
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        QVERIFY(!QFileInfo::exists(QDir(view.folder).absoluteFilePath(QStringLiteral("../escaped.srt"))));
        QCOMPARE(FilesBelow(view.folder), QStringList{QStringLiteral("Described.mp3")});
        QVERIFY(server->RequestsFor(QStringLiteral("/sub/x.vtt")).isEmpty());
    }

    // A machine translation of the automatic captions (tlang= in its
    // address, as yt-dlp lists them) is taken only when no wanted language
    // has anything better, and its track's title says so; beside an MP3 its
    // file is named after its language as any other.
    void translatedSubtitles_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("ownEnglish");
        QTest::addColumn<QStringList>("written"); // the file's tracks, or the files beside the MP3
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("MP4") << WebHdProfile().label << false << QStringList{"mov_text,deu"}
                             << QStringList{"de (translated)"};
        QTest::newRow("MKV") << "Matroska Video (MKV)" << false << QStringList{"subrip,ger"}
                             << QStringList{"de (translated)"};
        QTest::newRow("MP3") << Mp3Profile().label << false << QStringList{"Described.de.srt", "Described.mp3"}
                             << QStringList();
        QTest::newRow("MP4, an own track is better")
            << WebHdProfile().label << true << QStringList{"mov_text,eng"} << QStringList{"SubtitleHandler"};
    }
    void translatedSubtitles()
    {
        QFETCH(QString, profile);
        QFETCH(bool, ownEnglish);
        QFETCH(QStringList, written);
        QFETCH(QStringList, titles);
        ServePageAndClip();
        const QString original = QStringLiteral("/api/timedtext?v=clip01&caps=asr&kind=asr&lang=ja&fmt=vtt");
        const QByteArray cue = "WEBVTT\nKind: captions\n\n00:00:00.000 --> 00:00:01.000\nText\n";
        for (const QString &path : {original, original + QStringLiteral("&tlang=de"),
                                    original + QStringLiteral("&tlang=en"), QStringLiteral("/sub/en.vtt")})
            server->Route(path, TestHttpServer::Response{.body = cue});
        const auto format = [this](const QString &path) {
            return QJsonArray{QJsonObject{{"ext", "json3"}, {"url", server->Url(path)}, {"protocol", "http"}},
                              QJsonObject{{"ext", "vtt"}, {"url", server->Url(path)}, {"protocol", "http"}}};
        };
        QJsonObject description{{"url", server->Url(QStringLiteral("/clip.mp4"))},
                                {"title", "Described"},
                                {"automatic_captions",
                                 QJsonObject{{"ja-orig", format(original)},
                                             {"ja", format(original)},
                                             {"de", format(original + "&tlang=de")},
                                             {"en", format(original + "&tlang=en")}}}};
        if (ownEnglish)
            description["subtitles"] = QJsonObject{{"en", format(QStringLiteral("/sub/en.vtt"))}};
        InstallYoutubeDlGiving(description);
        view.profile = NamedProfile(profile);
        view.subtitleKind = SubtitleKind::OwnElseAutomatic;
        view.subtitleLanguages = {QStringLiteral("de"), QStringLiteral("en")};
        DownloadJob job(view, view, translator);
        RunJob(job);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(server->RequestsFor(original + QStringLiteral("&tlang=de")).size(), ownEnglish ? 0 : 1);
        QVERIFY(server->RequestsFor(original + QStringLiteral("&tlang=en")).isEmpty());
        if (view.profile.IsAudio()) {
            QCOMPARE(FilesIn(view.folder), written);
        } else {
            const QString result = view.folder + QStringLiteral("Described.") + view.profile.extension;
            QCOMPARE(testsupport::SubtitleStreams(result), written);
            QCOMPARE(testsupport::SubtitleTitles(result), titles);
        }
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A queue's summary names a saved video that goes without a subtitle
    // track, under the count, which counts it as saved.
    void queueTellsMissingSubtitles()
    {
        ServePageAndClip();
        server->Route(QStringLiteral("/sub/de.vtt"), TestHttpServer::Response{.status = 404});
        const QJsonObject description{
            {"url", server->Url(QStringLiteral("/clip.mp4"))},
            {"title", "Described"},
            {"subtitles",
             QJsonObject{
                 {"de",
                  QJsonArray{QJsonObject{{"ext", "vtt"}, {"url", server->Url(QStringLiteral("/sub/de.vtt"))}}}}}}};
        InstallYoutubeDlGiving(description);
        view.subtitleKind = SubtitleKind::Own;
        view.subtitleLanguages = {QStringLiteral("de")};
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-subtitles/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({Queued(QStringLiteral("s1"), Mp3Profile())});
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished[0][0].toInt(), 1);
        QCOMPARE(finished[0][1].toInt(), 1);
        QCOMPARE(
            finished[0][2].toStringList(),
            QStringList{QStringLiteral("Described: Saved without the subtitles in de (the server answered 404).")});
        QCOMPARE(queue.Entries()[0].state, QueueState::Saved);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{QStringLiteral("Described.mp3")});
    }

    // Three queued videos, one at a time, each with the profile it was
    // queued with; the second is refused: the others are saved, the queue
    // goes on without a message, and the summary names the refused one.
    // Whole jobs in a queue: a refused video fails alone, and however the
    // next video's transfer overlaps a conversion, one FFmpeg runs at most.
    void queueOfWholeJobs()
    {
        ServePageAndClip();
        InstallYoutubeDlRefusing(QStringLiteral("bad"));
        const QString file = work.filePath(QStringLiteral("queue-one/queue.json"));
        // The queue keeps its rows in this file, which lies in a folder that does not exist yet.
        // Each queue test has its own, so that no rows come over from another.
        DownloadQueue queue(view, view, translator, file);
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        qsizetype mostEncoders = 0;
        QTimer sample;
        // Looks every 5 ms how many FFmpeg processes run and keeps the highest number. The final
        // check wants exactly 1: more would mean overlapping conversions, and 0 that the count saw
        // nothing.
        connect(&sample, &QTimer::timeout, this, [&mostEncoders] {
            mostEncoders = std::max(mostEncoders, testsupport::ProcessesRunning(GetEncoderProgram()).size());
        });
        sample.start(5);
        queue.Add({Queued(QStringLiteral("a1"), Mp3Profile()), Queued(QStringLiteral("bad"), Mp3Profile()),
                   Queued(QStringLiteral("c3"), WebHdProfile())});
        QVERIFY(queue.Running());
        QVERIFY(finished.wait(120000));
        // The signal carries four values: how many videos were saved, how many there were, the
        // failures in words, and the kind of the summary.
        QCOMPARE(finished[0][0].toInt(), 2);
        QCOMPARE(finished[0][1].toInt(), 3);
        QCOMPARE(finished[0][2].toStringList(),
                 QStringList{QStringLiteral("Clip bad: Error: [youtube] bad: Private video")});
        QCOMPARE(finished[0][3].value<JobMessageKind>(), JobMessageKind::Warning);
        // The jobs of a queue report to the summary. A message or a sound for each video would
        // interrupt whoever left the queue running.
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(view.sounds, QStringList());
        QCOMPARE(FilesIn(view.folder), (QStringList{"Clip a1.mp3", "Clip c3.mp4"}));
        QCOMPARE(testsupport::StreamKinds(view.folder + QStringLiteral("Clip c3.mp4")),
                 (QStringList{"audio", "video"}));
        const QList<QueueEntry> &entries = queue.Entries();
        QCOMPARE(entries[0].state, QueueState::Saved);
        QCOMPARE(entries[0].result, view.folder + QStringLiteral("Clip a1.mp3"));
        QCOMPARE(entries[1].state, QueueState::Failed);
        QCOMPARE(entries[2].state, QueueState::Saved);
        QCOMPARE(entries[2].title, QStringLiteral("Clip c3"));
        // Kept as it went.
        QCOMPARE(LoadQueue(file).entries, entries);
        QVERIFY(!queue.Running());
        QCOMPARE(JobFoldersLeft(), QString());
        QCOMPARE(mostEncoders, 1);
    }

    // A queue updates youtube-dl once at most, for its first video that
    // needs it, and goes on with the rest; its summary offers no update.
    void queueMendsOnce()
    {
        ServePageAndClip();
        // This program is not replaced by the update, so the first video fails again after it. The
        // second one has the same id and fails for the same reason.
        testsupport::FakeProgram()
            .WhenLastArgumentEndsWith(QStringLiteral("v=b"))
            .Err(QStringLiteral("ERROR: [youtube] b: Unable to extract nsig function code\n"))
            .Exit(1)
            .End()
            .Out(QStringLiteral("{\"url\": \"%1\"}\n").arg(server->Url(QStringLiteral("/clip.mp4"))))
            .InstallAs(GetAppFolder() + QStringLiteral("ytdl/youtube-dl"));
        int mendings = 0;
        view.mend = [&](std::function<void(bool)> done) {
            ++mendings;
            QTimer::singleShot(50, [done] { done(true); });
            return true;
        };
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-mend/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({Queued(QStringLiteral("b"), Mp3Profile()), Queued(QStringLiteral("b"), Mp3Profile()),
                   Queued(QStringLiteral("a3"), Mp3Profile())});
        QVERIFY(finished.wait(120000));
        QCOMPARE(mendings, 1);
        QCOMPARE(finished[0][0].toInt(), 1);
        const QStringList failures = finished[0][2].toStringList();
        QCOMPARE(failures.size(), 2);
        // Only the first failure can say that the newest version was tried. The second video fails
        // without a further update, and so without that sentence.
        QVERIFY(failures[0].endsWith(Texts::NewestYoutubeDlTried.defaultText));
        QVERIFY(!failures[1].contains(Texts::NewestYoutubeDlTried.defaultText));
        QCOMPARE(finished[0][3].value<JobMessageKind>(), JobMessageKind::Warning);
    }

    // Videos of one queue never replace each other's files, whatever their
    // titles: a later one takes the first free name and its row says so.
    // An older file of the name is replaced as a single job replaces it.
    void queueKeepsItsOwnFiles()
    {
        ServePageAndClip();
        InstallYoutubeDlRefusing(QStringLiteral("none"));
        // Both names are taken by files from before the queue. The first video may replace
        // "Intro.mp3", but the second, which needs a free name, has to pass over "Intro (2).mp3"
        // and become "Intro (3).mp3".
        testsupport::WriteWholeFile(view.folder + QStringLiteral("Intro.mp3"), "an older file");
        testsupport::WriteWholeFile(view.folder + QStringLiteral("Intro (2).mp3"), "another older file");
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-names/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        // The second title differs only in what a file name drops.
        queue.Add({Queued(QStringLiteral("i1"), Mp3Profile(), QStringLiteral("Intro")),
                   Queued(QStringLiteral("i2"), Mp3Profile(), QStringLiteral("Intro\u0007")),
                   Queued(QStringLiteral("o3"), Mp3Profile(), QStringLiteral("Outro"))});
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished[0][0].toInt(), 3);
        QCOMPARE(FilesIn(view.folder), (QStringList{"Intro (2).mp3", "Intro (3).mp3", "Intro.mp3", "Outro.mp3"}));
        // The old content must still be there, so a free name was really searched for and not just
        // counted up.
        QCOMPARE(testsupport::ReadWholeFile(view.folder + QStringLiteral("Intro (2).mp3")),
                 QByteArray("another older file"));
        for (const QString &saved : {QStringLiteral("Intro.mp3"), QStringLiteral("Intro (3).mp3")})
            QVERIFY2(testsupport::MediaSeconds(view.folder + saved) > 2.5, qPrintable(saved));
        const QList<QueueEntry> &entries = queue.Entries();
        QCOMPARE(entries[0].result, view.folder + QStringLiteral("Intro.mp3"));
        QVERIFY(!entries[0].renamed);
        QCOMPARE(entries[1].result, view.folder + QStringLiteral("Intro (3).mp3"));
        QVERIFY(entries[1].renamed);
        QVERIFY(!entries[2].renamed);
        // The row names the new file only where the name had to change. The first row, saved under
        // its own title, says no more than that it is saved.
        QCOMPARE(QueueRowText(entries[1], 100, translator), QStringLiteral("Intro \u2014 saved as Intro (3).mp3"));
        QCOMPARE(QueueRowText(entries[0], 100, translator), QStringLiteral("Intro \u2014 saved"));
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // Stop, or the program closing, while the chapters are cut: neither the
    // album's folder, nor a chapter, nor the whole file stays.
    void stopWhileSplitting_data()
    {
        QTest::addColumn<bool>("closes");
        QTest::newRow("stop") << false;
        QTest::newRow("the program closes") << true;
    }
    void stopWhileSplitting()
    {
        QFETCH(bool, closes);
        ServePageAndClip();
        InstallYoutubeDlGiving(AlbumDescription(QStringLiteral("Album"), {"0", "1", "2"}, 1));
        view.oneFilePerChapter = true;
        auto job = std::make_unique<DownloadJob>(view, view, translator);
        bool splitting = false;
        connect(job.get(), &DownloadJob::StepChanged, this, [&](JobStep now) {
            // From the event loop: the first chapter's FFmpeg is running then.
            if (now == JobStep::Chapters && !std::exchange(splitting, true) && !closes)
                QTimer::singleShot(0, job.get(), &DownloadJob::Stop);
        });
        if (closes) {
            job->Start(ClassifyLink(QStringLiteral("www.youtube.com/watch?v=clip01")));
            // A chapter's partial file is in the album's folder.
            QTRY_VERIFY_WITH_TIMEOUT(splitting && FilesBelow(view.folder).size() >= 2, 60000);
            QVERIFY(QFileInfo(view.folder + QStringLiteral("Album")).isDir());
            job.reset();
        } else {
            RunJob(*job);
            QCOMPARE(job->Result(), QString());
        }
        QVERIFY(splitting);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(QDir(view.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
        QVERIFY(!testsupport::EncoderRunning());
    }

    // Rows that cut the same album apart keep their folders apart; a row
    // without the box saves its one file beside them.
    void queueKeepsItsAlbumsApart()
    {
        ServePageAndClip();
        // All three rows get the same description, so their titles clash on purpose.
        InstallYoutubeDlGiving(AlbumDescription(QStringLiteral("Album"), {"One", "Two"}, 1.5));
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-albums/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        QList<QueueEntry> rows{Queued(QStringLiteral("x1"), Mp3Profile()), Queued(QStringLiteral("x2"), Mp3Profile()),
                               Queued(QStringLiteral("x3"), Mp3Profile())};
        // The third row does not cut its video apart. Its file "Album.mp3" does not clash with the
        // folder "Album" and needs no number.
        rows[0].oneFilePerChapter = rows[1].oneFilePerChapter = true;
        queue.Add(rows);
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished[0][0].toInt(), 3);
        QCOMPARE(FilesBelow(view.folder),
                 (QStringList{"Album (2)/01 - One.mp3", "Album (2)/02 - Two.mp3", "Album.mp3", "Album/01 - One.mp3",
                              "Album/02 - Two.mp3"}));
        const QList<QueueEntry> &entries = queue.Entries();
        QCOMPARE(entries[0].result, view.folder + QStringLiteral("Album"));
        QCOMPARE(entries[1].result, view.folder + QStringLiteral("Album (2)"));
        QVERIFY(entries[1].renamed);
        QCOMPARE(entries[2].result, view.folder + QStringLiteral("Album.mp3"));
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A failure that a newer youtube-dl would mend makes the summary offer
    // the update, as a single job's message does.
    void queueOffersTheUpdate()
    {
        ServePageAndClip();
        // This reason is one that an update may mend, unlike the private video of the other queue
        // tests. The view offers no way to update here, so the summary has to point to it.
        InstallYoutubeDlRefusing(QStringLiteral("bad"), QStringLiteral("Unable to extract uploader id"));
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-update/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({Queued(QStringLiteral("bad"), Mp3Profile()), Queued(QStringLiteral("a1"), Mp3Profile())});
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished[0][0].toInt(), 1);
        QCOMPARE(finished[0][3].value<JobMessageKind>(), JobMessageKind::OutdatedYoutubeDl);
        QCOMPARE(view.messages, QStringList());
    }

    // A queue whose file cannot be written goes on, and says so once.
    void queueFileThatCannotBeWritten()
    {
        ServePageAndClip();
        InstallYoutubeDlRefusing(QStringLiteral("bad"));
        const QString blocker = work.filePath(QStringLiteral("not-a-folder"));
        // With a plain file in the place of the folder, neither the folder nor the queue's file
        // can be made, on any system.
        testsupport::WriteWholeFile(blocker, "a file where the queue's folder would be");
        DownloadQueue queue(view, view, translator, blocker + QStringLiteral("/queue.json"));
        QSignalSpy notKept(&queue, &DownloadQueue::NotKept);
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({Queued(QStringLiteral("bad"), Mp3Profile()), Queued(QStringLiteral("bad"), Mp3Profile())});
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][1].toInt(), 2);
        // The queue changes several times while its two rows fail, yet the trouble with the file
        // is told once.
        QCOMPARE(notKept.count(), 1);
        const Message why = notKept[0][0].value<Message>();
        QCOMPARE(why.text.key, Texts::QueueNotKept.key);
        // The message carries the path in the system's own form and then the reason. The reason's
        // words are not compared, only that there are some.
        QCOMPARE(why.arguments.value(0), QDir::toNativeSeparators(blocker + QStringLiteral("/queue.json")));
        QVERIFY(!why.arguments.value(1).isEmpty());
    }

    // Stop ends the video in hand; for the whole queue the rest stay
    // waiting, otherwise the next one is saved. A closed window ends it
    // too, and keeps it waiting, to start again next time.
    void queueStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the whole queue") << "whole";
        QTest::newRow("this video only") << "one";
        QTest::newRow("the window closed") << "closed";
    }
    void queueStop()
    {
        QFETCH(QString, how);
        const bool wholeQueue = how == QLatin1String("whole");
        ServePageAndClip();
        InstallYoutubeDlRefusing(QStringLiteral("none"));
        server->Route(QStringLiteral("/clip.mp4"), testsupport::SlowStream(clip, 2048, 100));
        const QString file = work.filePath(QStringLiteral("queue-stop-%1/queue.json").arg(how));
        DownloadQueue queue(view, view, translator, file);
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({Queued(QStringLiteral("a1"), Mp3Profile()), Queued(QStringLiteral("b2"), Mp3Profile())});
        QTRY_VERIFY_WITH_TIMEOUT(view.progress.position > 0, 30000);
        // A waiting row can be taken out, the one in hand cannot.
        QVERIFY(!queue.Remove(0));
        if (how == QLatin1String("closed")) {
            queue.WindowClosed();
            QTRY_VERIFY_WITH_TIMEOUT(!queue.Running(), 30000);
            QTest::qWait(300);
            QCOMPARE(finished.count(), 0);
            const QList<QueueEntry> kept = LoadQueue(file).entries;
            QCOMPARE(kept.size(), 2);
            QCOMPARE(kept[0].state, QueueState::Waiting);
            QCOMPARE(kept[0].reason, QString());
            QCOMPARE(kept[1].state, QueueState::Waiting);
            QCOMPARE(FilesIn(view.folder), QStringList());
        } else if (wholeQueue) {
            queue.Stop(true);
            QTRY_VERIFY_WITH_TIMEOUT(!queue.Running(), 30000);
            QTest::qWait(300);
            QCOMPARE(finished.count(), 0);
            QCOMPARE(queue.Entries()[0].state, QueueState::Stopped);
            QCOMPARE(queue.Entries()[1].state, QueueState::Waiting);
            QCOMPARE(FilesIn(view.folder), QStringList());
            QVERIFY(queue.Remove(1));
            QCOMPARE(queue.Entries().size(), 1);
        } else {
            queue.Stop(false);
            QVERIFY(finished.wait(120000));
            QCOMPARE(finished[0][0].toInt(), 1);
            QCOMPARE(finished[0][1].toInt(), 2);
            QCOMPARE(queue.Entries()[0].state, QueueState::Stopped);
            QCOMPARE(FilesIn(view.folder), QStringList{"Clip b2.mp3"});
        }
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // A full queue makes room by dropping finished rows, never waiting ones,
    // and tells how many links it left out.
    void queueHasALimit()
    {
        // Without its folder each job fails before it fetches anything, so the queue's bookkeeping
        // can be watched without real downloads.
        view.folder = work.filePath(QStringLiteral("missing/"));
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-limit/queue.json")), nullptr,
                            4);
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        const auto links = [this](const QString &prefix, int count) {
            QList<QueueEntry> entries;
            for (int i = 0; i < count; ++i)
                entries << Queued(prefix + QString::number(i), Mp3Profile());
            return entries;
        };
        // The first fails at once (no folder); the others wait their turn.
        QCOMPARE(queue.Add(links(QStringLiteral("a"), 3)), 0);
        QCOMPARE(queue.Entries()[0].state, QueueState::Failed);
        // Room is for 4. The failed a0 is dropped, a1 and a2 still wait, so b0 and b1 fit in and
        // b2 is the one left out.
        QCOMPARE(queue.Add(links(QStringLiteral("b"), 3)), 1);
        QStringList kept;
        for (const QueueEntry &entry : queue.Entries())
            kept << entry.link.section(QLatin1Char('='), -1);
        QCOMPARE(kept, (QStringList{"a1", "a2", "b0", "b1"}));
        QCOMPARE(LoadQueue(work.filePath(QStringLiteral("queue-limit/queue.json"))).entries.size(), 4);
        QVERIFY(finished.wait(20000));
        // By now all four rows have failed and may be dropped. Four of the five new links take
        // their places, and one is left out.
        QCOMPARE(queue.Add(links(QStringLiteral("c"), 5)), 1);
        QCOMPARE(queue.Entries().size(), 4);
    }

    // A queued video whose watch page is slow to answer stops at once, also
    // when nothing else waits.
    void queueStopDuringTheTitle()
    {
        ServePageAndClip();
        InstallYoutubeDlRefusing(QStringLiteral("none"));
        QueueEntry entry = Queued(QStringLiteral("slow"), Mp3Profile());
        TestHttpServer::Response page;
        page.body = testsupport::WatchPage(QStringLiteral("Slow"));
        page.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/watch?v=slow"), page);
        DownloadQueue queue(view, view, translator, work.filePath(QStringLiteral("queue-title/queue.json")));
        QSignalSpy finished(&queue, &DownloadQueue::Finished);
        queue.Add({entry});
        QTRY_VERIFY_WITH_TIMEOUT(view.stopEnabled, 10000);
        QElapsedTimer clock;
        clock.start();
        queue.Stop(false);
        // Well before the page's minute is up.
        QVERIFY(finished.count() == 1 || finished.wait(30000));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished[0][0].toInt(), 0);
        QCOMPARE(queue.Entries()[0].state, QueueState::Stopped);
        QCOMPARE(FilesIn(view.folder), QStringList());
        QVERIFY(!view.stopEnabled);
        QCOMPARE(view.messages, QStringList());
    }

    // youtube-dl or FFmpeg ended by someone else halfway: a failure at once,
    // never a result.
    void killedFromOutside_data()
    {
        QTest::addColumn<bool>("youtubeDl");
        QTest::addColumn<QString>("message");
        QTest::newRow("youtube-dl") << true << Texts::CannotDownload.defaultText;
        QTest::newRow("FFmpeg") << false << "Error: FFMPEG was ended before the conversion was done";
    }
    void killedFromOutside()
    {
        QFETCH(bool, youtubeDl);
        QFETCH(QString, message);
        ServePageAndClip();
        if (youtubeDl) {
            InstallYoutubeDl(testsupport::FakeProgram().Sleep(30));
        } else {
            // A minute of video: FFmpeg is still at work when it is killed,
            // however loaded the machine.
            const QString longClip = work.filePath(QStringLiteral("minute.mp4"));
            QVERIFY(testsupport::MakeClip(longClip, 60, QStringLiteral("160x120")));
            TestHttpServer::Response media;
            media.body = testsupport::ReadWholeFile(longClip);
            server->Route(QStringLiteral("/clip.mp4"), media);
            InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        }
        view.profile = SlowWebmProfile();
        DownloadJob job(view, view, translator);
        QElapsedTimer clock;
        clock.start();
        RunJob(
            job,
            [&]() -> bool {
                // The run that asks for the video, not the one that reads
                // youtube-dl's version first.
                if (youtubeDl)
                    return testsupport::ReadWholeFile(testsupport::YoutubeDlArgumentsFile())
                        .contains("--dump-single-json");
                // Under way, so that its log stops mid-run.
                return view.progress.Text() == Texts::Converting.defaultText && view.progress.position > 0
                    && testsupport::EncoderRunning();
            },
            [&] {
                if (youtubeDl) {
                    testsupport::KillProcess(testsupport::ReadWholeFile(YoutubeDlPidFile()).trimmed().toLongLong());
                    return;
                }
                for (qint64 id : testsupport::EncoderProcessIds())
                    testsupport::KillProcess(id);
            });
        // Not after youtube-dl's 30 seconds.
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(view.messages, QStringList{message});
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
        QVERIFY(view.sounds.isEmpty());
        QVERIFY(view.downloadEnabled);
    }

    // The file system fills up: the system's reason with the file it could
    // not write, no result and no job folder left.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("duringConversion");
        QTest::newRow("during the transfer") << false;
        QTest::newRow("during the conversion") << true;
    }
    void fullDisk()
    {
        QFETCH(bool, duringConversion);
#ifdef Q_OS_WIN
        QSKIP("A full disk is made by a file size limit, which Windows does not have");
#else
        // The limit is set only around the run, after the pages and programs are in place, so that
        // it hits the job and not the preparation.
        ServePageAndClip();
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        // Room for the download, not for the 3-second WAV file (about 560 KB).
        if (duringConversion)
            view.profile = WavProfile();
        DownloadJob job(view, view, translator);
        {
            // During the conversion 204800 bytes are allowed per file. For the transfer it is half
            // the clip, so writing fails while the stream is still coming in.
            const FileSizeLimit limit(duringConversion ? 200 * 1024 : clip.size() / 2);
            RunJob(job);
        }
        QCOMPARE(view.messages.size(), 1);
        if (duringConversion) {
            // FFmpeg reports the failed write itself, and its reason is passed on. In the transfer
            // the job does the writing, and its message also names the file in the job's folder.
            QCOMPARE(view.messages[0], QStringLiteral("Error: File too large"));
        } else {
            QVERIFY2(view.messages[0].contains(GetJobTempFolder() + QStringLiteral("job-"))
                         && view.messages[0].contains(Title + QStringLiteral(".flv"))
                         && view.messages[0].contains(QStringLiteral("File too large")),
                     qPrintable(view.messages[0]));
        }
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
        QVERIFY(view.downloadEnabled);
#endif
    }

    // The output folder as it is given: a relative one is refused before
    // youtube-dl is asked; double quotes and other marks in its name reach
    // FFmpeg as they are.
    void outputFolderNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("saved");
        QTest::newRow("relative") << "relative-out" << false;
#ifdef Q_OS_WIN
        // Windows refuses double quotes in names: what its command lines treat specially instead.
        QTest::newRow("marks") << "My ^Best^ Clips & Co/12 Singles 100% %TEMP% $(id)/" << true;
#else
        QTest::newRow("quotes and marks") << "My \"Best\" Clips/12\" Singles 100% $(id)/" << true;
#endif
    }
    void outputFolderNames()
    {
        QFETCH(QString, folder);
        QFETCH(bool, saved);
        ServePageAndClip();
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        view.folder = saved ? work.filePath(folder) : folder;
        QVERIFY(QDir().mkpath(view.folder));
        DownloadJob job(view, view, translator);
        RunJob(job);
        if (saved) {
            QCOMPARE(view.messages, QStringList());
            QCOMPARE(FilesIn(view.folder), QStringList{Title + QStringLiteral(".mp3")});
            QVERIFY(testsupport::MediaSeconds(view.folder + Title + QStringLiteral(".mp3")) > 2.5);
        } else {
            QCOMPARE(view.messages, QStringList{Texts::FolderMissing.defaultText});
            QVERIFY(!QFileInfo::exists(YoutubeDlPidFile()));
            QCOMPARE(FilesIn(view.folder), QStringList());
        }
        QCOMPARE(JobFoldersLeft(), QString());
    }

    // The output folder is checked again when the conversion starts: emptied,
    // removed or made relative meanwhile, it is refused and nothing is written.
    void outputFolderChangedDuringTheTransfer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("emptied") << "empty";
        QTest::newRow("removed") << "remove";
        QTest::newRow("made relative") << "relative";
    }
    void outputFolderChangedDuringTheTransfer()
    {
        QFETCH(QString, change);
        ServePageAndClip();
        server->Route(QStringLiteral("/clip.mp4"), testsupport::SlowStream(clip, 4096, 40));
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        const QString outputFolder = view.folder;
        const QString relative = QStringLiteral("relative-out");
        QDir().mkpath(GetEncoderFolder() + relative);
        DownloadJob job(view, view, translator);
        RunJob(
            job, [&] { return view.progress.position > 0; },
            [&] {
                if (change == QLatin1String("empty"))
                    view.folder.clear();
                else if (change == QLatin1String("remove"))
                    QDir(outputFolder).removeRecursively();
                else
                    view.folder = relative;
            });
        QCOMPARE(view.messages, QStringList{Texts::FolderMissing.defaultText});
        QCOMPARE(JobFoldersLeft(), QString());
        for (const QString &folder :
             {QStringLiteral("/"), QDir::currentPath(), GetEncoderFolder() + relative, outputFolder})
            QCOMPARE(FilesIn(folder).filter(Title), QStringList());
        QVERIFY(view.sounds.isEmpty());
    }

    // The private folder takes no new folder: the job's own folder is
    // refused, told before youtube-dl is asked, and the next job runs.
    void refusedJobFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("A read-only folder still takes new folders on Windows");
#else
        ServePageAndClip();
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        QCOMPARE(PrepareJobTempFolder(), QString());
        const QString privateFolder = GetJobTempFolder();
        {
            const testsupport::FilePermissionsEnforced enforced;
            QVERIFY(QFile::setPermissions(privateFolder, QFile::ReadOwner | QFile::ExeOwner));
            DownloadJob job(view, view, translator);
            RunJob(job);
            QVERIFY(QFile::setPermissions(privateFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QCOMPARE(view.messages.size(), 1);
        QVERIFY2(view.messages[0].startsWith(QStringLiteral("Error: The temporary folder ")),
                 qPrintable(view.messages[0]));
        QVERIFY(!QFileInfo::exists(YoutubeDlPidFile()));
        QCOMPARE(FilesIn(view.folder), QStringList());
        QVERIFY(view.downloadEnabled);

        view.messages.clear();
        DownloadJob again(view, view, translator);
        RunJob(again);
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(FilesIn(view.folder), QStringList{Title + QStringLiteral(".mp3")});
#endif
    }

    // The job is started directly and not by RunJob, since it is destroyed before it can finish.
    // The checks follow without an event loop in between, so the destructor itself has to end
    // FFmpeg and remove the job's folder.
    void destroyedWhileConverting()
    {
        ServePageAndClip();
        InstallYoutubeDlDescribing(server->Url(QStringLiteral("/clip.mp4")));
        view.profile = SlowWebmProfile();
        auto job = std::make_unique<DownloadJob>(view, view, translator);
        job->Start(ClassifyLink(QStringLiteral("www.youtube.com/watch?v=clip01")));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::EncoderRunning(), 20000);
        job.reset();
        QVERIFY(!testsupport::EncoderRunning());
        QCOMPARE(FilesIn(view.folder), QStringList());
        QCOMPARE(JobFoldersLeft(), QString());
    }
};

// Provides the program's entry point for this class. The moc file is included after it because a
// class with Q_OBJECT that is declared in a source file needs its generated code in the same file.
QUARRIVALE_CORE_TEST_MAIN(JobTest)
#include "tst_job.moc"
