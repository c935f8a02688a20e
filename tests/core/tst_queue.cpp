#include "core/base/OwnJsonFile.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DownloadQueue.h"
#include "core/job/FollowedPlaylists.h"
#include "core/job/JobWaits.h"
#include "core/job/KeptQueues.h"
#include "core/job/LinkList.h"
#include "core/job/PlaylistDescription.h"
#include "core/job/QueueFile.h"
#include "core/job/SavedVideos.h"
#include "core/job/VideoJob.h"
#include "core/net/StreamTransfer.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "RecordingView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

namespace {

// The folder holds a letter beyond ASCII, quote marks and a blank, so each row saved with it also
// tests the escaping in the queue file.
QueueEntry Entry(const QString &id, QueueState state)
{
    QueueEntry entry;
    entry.link = QStringLiteral("https://www.youtube.com/watch?v=") + id;
    entry.profileIndex = 40;
    entry.volumeIndex = 5;
    entry.folder = QStringLiteral("/music/\u00C4rger \"live\"/");
    entry.state = state;
    return entry;
}

// What a stand-in job does with the video of a link: its title, and how it
// ends. A title "fails: <reason>" fails with that reason; "waits" goes on
// until it is stopped.
struct JobScript {
    // Tests set the fields by position, so their order counts. For example a list of title, {},
    // Warning, false, false, 70 sets the percentage reached; a field added in the middle would
    // shift such lists.
    QString title;
    // The reason shown when the job ends by itself; empty means that the video is saved. A job
    // that is stopped ignores it.
    QString failure;
    JobMessageKind kind = JobMessageKind::Warning;
    bool waits = false;      // converts until stopped
    bool fetchWaits = false; // fetches until stopped
    int fetched = 40;        // the percentage its transfer reaches
    int waited = 0;          // seconds waited for the service's limits
};

// A job that saves nothing: it goes through the steps on the event loop,
// shows itself as a DownloadJob does, and names its result after the
// queue's rule (a free name beside a file the queue keeps).
class StubJob : public VideoJob {
public:
    // All four are kept as references, not copies: the scripts and the start log belong to the
    // test object and must outlive the job. Starts go into that one shared list, which shows their
    // order over several jobs.
    StubJob(JobView &view, const JobChoices &choices, const QMap<QString, JobScript> &scripts, QStringList &started)
        : view_(view), choices_(choices), scripts_(scripts), started_(started)
    {
    }

    void Start(const WatchLink &link) override
    {
        videoId_ = link.videoId;
        script_ = scripts_.value(link.videoId);
        started_ << link.videoId + QLatin1Char(' ') + choices_.Profile().extension + QLatin1Char(' ')
                + choices_.OutputFolder();
        view_.SetStopEnabled(true);
        QTimer::singleShot(0, this, [this] {
            emit StepChanged(JobStep::Title);
            title_ = script_.title;
            emit StepChanged(JobStep::Transfer);
            Enter(fetching_, Counts().fetching, Counts().mostFetching);
            view_.Progress().SetMaximum(100);
            view_.Progress().SetPosition(script_.fetched);
            if (script_.fetchWaits)
                return;
            Leave(fetching_, Counts().fetching);
            emit StepChanged(JobStep::ConversionTurn);
            const QPointer<StubJob> job(this);
            view_.WhenConversionMayStart([job] {
                if (!job || job->ended_)
                    return;
                job->Enter(job->converting_, Counts().converting, Counts().mostConverting);
                emit job->StepChanged(JobStep::Conversion);
                if (!job->script_.waits)
                    job->End(false);
            });
        });
    }
    void Stop() override
    {
        QTimer::singleShot(0, this, [this] { End(true); });
    }
    void WindowClosed() override { Stop(); }
    const QString &Result() const override { return result_; }
    bool ResultRenamed() const override { return renamed_; }
    const QString &Title() const override { return title_; }
    int SecondsWaited() const override { return script_.waited; }

private:
    void End(bool stopped)
    {
        if (ended_)
            return;
        ended_ = true;
        QStringList kept;
        for (const QString &path : AskedAbout()) {
            if (choices_.KeepsFile(path))
                kept << path;
        }
        KeptAtEnds() << videoId_ + QStringLiteral(": ") + kept.join(QStringLiteral(", "));
        const QString name = choices_.OutputFolder() + title_;
        const QString extension = QLatin1Char('.') + choices_.Profile().extension;
        StepOutcome outcome = stopped ? StepOutcome::Stop() : StepOutcome::Success();
        if (!stopped && !script_.failure.isEmpty()) {
            view_.ShowMessage(script_.failure, script_.kind);
            outcome = StepOutcome::Failure(OutsideMessage(script_.failure), script_.kind);
        } else if (!stopped) {
            result_ = name + extension;
            for (int number = 2; choices_.KeepsFile(result_); ++number)
                result_ = name + QStringLiteral(" (%1)").arg(number) + extension;
            renamed_ = result_ != name + extension;
        }
        view_.SetStopEnabled(false);
        Leave(fetching_, Counts().fetching);
        Leave(converting_, Counts().converting);
        emit StepChanged(JobStep::Idle);
        emit Finished(outcome);
    }

    JobView &view_;
    const JobChoices &choices_;
    const QMap<QString, JobScript> &scripts_;
    QStringList &started_;
    JobScript script_;
    QString videoId_, title_, result_;
    bool renamed_ = false;
    bool ended_ = false;
    bool fetching_ = false;
    bool converting_ = false;

public:
    // How many stand-in jobs fetch and convert at once, and the most seen.
    struct StepCounts {
        // The running counts fall as jobs leave a step, the most-seen values do not. These show an
        // overlap even if it is over when the test looks.
        int fetching = 0, mostFetching = 0, converting = 0, mostConverting = 0;
    };
    static StepCounts &Counts()
    {
        static StepCounts counts;
        return counts;
    }
    // The files a test asks about; and, as each job ends (before it names
    // its own result), "<video id>: " and those of them the queue keeps.
    static QStringList &AskedAbout()
    {
        static QStringList paths;
        return paths;
    }
    static QStringList &KeptAtEnds()
    {
        static QStringList kept;
        return kept;
    }

private:
    // The caller's flag records that this job is in the step, so entering again does not count
    // twice. If a second job enters while one is inside, the count goes from 1 to 2, and the
    // highest value stays at 2 after both have left.
    static void Enter(bool &in, int &count, int &most)
    {
        if (in)
            return;
        in = true;
        most = std::max(most, ++count);
    }
    // Does nothing unless the flag is set. End relies on this: it leaves both steps without
    // knowing which one the job was in.
    static void Leave(bool &in, int &count)
    {
        if (!in)
            return;
        in = false;
        --count;
    }
};

QList<QueueState> StatesOf(const QList<QueueEntry> &entries)
{
    QList<QueueState> states;
    for (const QueueEntry &entry : entries)
        states << entry.state;
    return states;
}

} // namespace

// Several videos at once: the links in a text, a playlist as youtube-dl
// lists it, and the queue kept across runs.
class QueueTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // Counted up for each path asked for, so that a test or data row does not meet a file left by
    // an earlier one.
    int files = 0;

    // Only names the file; its folder does not exist yet. SaveQueue makes it, while tests that
    // write the file themselves create it first.
    QString NewPath() { return work.filePath(QStringLiteral("queue%1/queue.json").arg(++files)); }

    // The queue's rules with stand-in jobs: what they did, in order.
    testsupport::RecordingView view;
    Translator translator;
    QMap<QString, JobScript> scripts;
    QStringList started;

    std::unique_ptr<DownloadQueue> StubbedQueue(const QString &path)
    {
        // The log and the view are put back to empty, or checks on them would see what an earlier
        // queue left. The same view object serves for both view arguments, and the factory passed
        // last puts the scripted job in place of the real download job.
        started.clear();
        view = testsupport::RecordingView();
        return std::make_unique<DownloadQueue>(view, view, translator, path, nullptr, QueueEntryLimit,
                                               [this](JobView &jobView, const JobChoices &choices, const Translator &) {
                                                   return std::make_unique<StubJob>(jobView, choices, scripts, started);
                                               });
    }

    static QueueEntry Row(const QString &id, int profileIndex, const QString &folder)
    {
        QueueEntry entry = Entry(id, QueueState::Waiting);
        entry.profileIndex = profileIndex;
        entry.folder = folder;
        return entry;
    }

    // Another running copy of the program (tests/core/queue_owner.cpp).
    static QString OwnerProgram()
    {
        return testsupport::FakeProgram::ProgramPath(QCoreApplication::applicationDirPath()
                                                     + QStringLiteral("/queue_owner"));
    }

    static QStringList LinksOf(const QList<QueueEntry> &entries)
    {
        // Takes what follows the last equals sign, so watch?v=a1 gives a1. This suits only links
        // that end in the video id, not ones with a list after it.
        QStringList links;
        for (const QueueEntry &entry : entries)
            links << entry.link.section(QLatin1Char('='), -1);
        return links;
    }

private slots:
    void init()
    {
        scripts.clear();
        StubJob::AskedAbout().clear();
        StubJob::KeptAtEnds().clear();
    }

    // A queue of more than 20 videos pauses between them, as a person
    // would; a shorter one does not: with pauses of minutes it still ends
    // at once. The summary counts what its videos waited for the service's
    // limits.
    void pausesAndWaits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("20 videos") << 20 << false << 10 * 60 * 1000;
        QTest::newRow("21 videos") << 21 << true << 150;
    }
    void pausesAndWaits()
    {
        QFETCH(int, rows);
        QFETCH(bool, pauses);
        QFETCH(int, pauseMs);
        const auto usualPause =
            testsupport::ValueForScope(PauseBetweenVideosMs(), std::pair<int, int>{pauseMs, pauseMs + 50});
        QList<QueueEntry> entries;
        for (int i = 0; i < rows; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            scripts[id] = {QStringLiteral("Song ") + id};
            scripts[id].waited = i == 2 || i == 5 ? 7 : 0;
            entries << Row(id, 0, QStringLiteral("/one/"));
        }
        auto queue = StubbedQueue(NewPath());
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        QElapsedTimer clock;
        clock.start();
        queue->Add(entries);
        // Between two videos nothing is in hand, yet the queue runs on.
        if (pauses)
            QTRY_VERIFY(queue->Running() && queue->Entries()[1].state == QueueState::Waiting
                        && queue->Entries()[0].state == QueueState::Saved);
        QVERIFY(finished.wait(60000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(finished[0][0].toInt(), rows);
        QCOMPARE(finished[0][4].toInt(), 14);
        if (pauses)
            QVERIFY2(elapsed >= qint64(rows - 1) * pauseMs, qPrintable(QString::number(elapsed)));
    }

    // Each running copy owns its rows: no other copy offers them while it
    // runs. Once it has ended, closed or killed, its rows and those of the
    // file of earlier versions are offered to one copy only, and go once
    // they are taken or given up.
    void queuesOfRunningCopies_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the other copy killed") << true;
        QTest::newRow("the other copy closed") << false;
    }
    void queuesOfRunningCopies()
    {
        QFETCH(bool, killed);
        const QString folder = work.filePath(QStringLiteral("copies%1/queues/").arg(++files));
        const QString older = work.filePath(QStringLiteral("copies%1/Quarrivale-queue.json").arg(files));
        // Lives to the end of the test and so stands for this running copy; its queue must stay
        // out of the offers made below.
        const OwnQueueFile ours(folder);
        QCOMPARE(SaveQueue({Entry("o1", QueueState::Waiting)}, ours.Path()), QString());
        QCOMPARE(SaveQueue({Entry("x9", QueueState::Waiting)}, older), QString());
        QProcess other;
        // The helper is given the queue folder and two video ids. It prints the path of its own
        // queue file as a line, and that line also tells that the file is there, so the test must
        // read it before looking for left queues.
        other.start(testsupport::FakeProgram::ProgramPath(QCoreApplication::applicationDirPath()
                                                          + QStringLiteral("/queue_owner")),
                    {folder, QStringLiteral("a1"), QStringLiteral("b2")});
        QVERIFY2(other.waitForReadyRead(30000), qPrintable(other.errorString()));
        const QString otherFile = QString::fromLocal8Bit(other.readLine()).trimmed();
        QVERIFY(QFileInfo::exists(otherFile));
        // The other copy still runs, so only the row of the older file is offered. This object is
        // gone at the end of the statement, and since it did not remove the files, x9 is offered
        // again later.
        QCOMPARE(LinksOf(LeftQueues(folder, ours.Path(), older).Entries()), QStringList{"x9"});

        if (killed) {
            // A kill gives the helper no chance to tidy up, so its rows must become free merely
            // because the process is gone. Closing its input instead lets it end by itself.
            other.kill();
        } else {
            other.closeWriteChannel();
        }
        QVERIFY(other.waitForFinished(30000));
        LeftQueues left(folder, ours.Path(), older);
        QCOMPARE(LinksOf(left.Entries()), (QStringList{"x9", "a1", "b2"}));
        // A copy that starts meanwhile finds nothing to offer, ours neither.
        QCOMPARE(LeftQueues(folder, QString(), older).Entries().size(), 0);
        // Deletes the older file and that of the ended copy, so their rows are not offered again.
        // Our own file is not among them: its row o1 can still be loaded at the end.
        left.RemoveFiles();
        QVERIFY(!QFileInfo::exists(otherFile));
        QVERIFY(!QFileInfo::exists(older));
        QCOMPARE(LeftQueues(folder, QString(), older).Entries().size(), 0);
        QCOMPARE(LinksOf(LoadQueue(ours.Path()).entries), QStringList{"o1"});
    }

    void linksInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        // A link without a scheme gets http, and a short link becomes a full watch link, also with
        // http; a full https link keeps its scheme.
        QTest::newRow("one link") << "www.youtube.com/watch?v=a1" << QStringList{"http://www.youtube.com/watch?v=a1"};
        QTest::newRow("blanks, tabs and line breaks")
            << "https://www.youtube.com/watch?v=a1  https://youtu.be/b2\n\thttps://www.youtube.com/watch?v=c3\r\n"
            << QStringList{"https://www.youtube.com/watch?v=a1", "http://www.youtube.com/watch?v=b2",
                           "https://www.youtube.com/watch?v=c3"};
        QTest::newRow("each once, in the order given")
            << "https://www.youtube.com/watch?v=c3 https://www.youtube.com/watch?v=a1 "
               "https://www.youtube.com/watch?v=c3"
            << QStringList{"https://www.youtube.com/watch?v=c3", "https://www.youtube.com/watch?v=a1"};
        QTest::newRow("words and other sites left out")
            << "look: https://example.com/x https://www.youtube.com/watch?v=a1 and"
            << QStringList{"https://www.youtube.com/watch?v=a1"};
        QTest::newRow("nothing") << " \n " << QStringList();
    }
    void linksInText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QCOMPARE(AddressesOf(LinksIn(text)), links);
    }

    void playlistOfALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("page");
        QTest::newRow("a video alone") << "https://www.youtube.com/watch?v=a1"
                                       << "a1"
                                       << "" << false;
        QTest::newRow("a video of a playlist") << "https://www.youtube.com/watch?v=a1&list=PL9x"
                                               << "a1"
                                               << "PL9x" << false;
        QTest::newRow("a short link of a playlist") << "youtu.be/a1?list=PL9x"
                                                    << "a1"
                                                    << "PL9x" << false;
        QTest::newRow("the playlist's page") << "www.youtube.com/playlist?list=PL9x"
                                             << ""
                                             << "PL9x" << true;
        QTest::newRow("a page without a list") << "https://www.youtube.com/playlist"
                                               << ""
                                               << "" << false;
    }
    void playlistOfALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, video);
        QFETCH(QString, id);
        QFETCH(bool, page);
        const WatchLink classified = ClassifyLink(link);
        QCOMPARE(classified.videoId, video);
        QCOMPARE(classified.playlistId, id);
        QCOMPARE(classified.playlistPage, page);
        QCOMPARE(PlaylistArguments(link).last(), link);
        // Never more than are taken: a huge listing would outgrow what is read.
        QVERIFY(PlaylistArguments(link).join(QLatin1Char(' ')).contains(QStringLiteral("--playlist-items 1:5000")));
        QCOMPARE(PlaylistArguments(link).at(PlaylistArguments(link).size() - 2), QStringLiteral("--"));
        // Its warnings come on standard error, apart from the listing.
        QVERIFY(!PlaylistArguments(link).contains(QStringLiteral("--no-warnings")));
    }

    // yt-dlp's --flat-playlist answer: its videos in order; what is no video
    // of the service is skipped.
    void playlistEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("unavailable"); // private, deleted and members' videos
        const QByteArray four = "{\"_type\": \"playlist\", \"title\": \"Songs\", \"entries\": [\n"
                                "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"a1\", "
                                "\"url\": \"https://www.youtube.com/watch?v=a1\", \"title\": \"One\"},\n"
                                "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"b2\", "
                                "\"url\": \"b2\", \"title\": \"Two\"},\n"
                                "                {\"_type\": \"url\", \"ie_key\": \"YoutubeTab\", \"url\": "
                                "\"https://www.youtube.com/channel/UC1\", \"title\": \"A channel\"},\n"
                                "                {\"_type\": \"url\", \"ie_key\": \"Vimeo\", \"url\": "
                                "\"https://vimeo.com/1\", \"title\": \"Elsewhere\"},\n"
                                "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"c3\", "
                                "\"url\": \"https://www.youtube.com/watch?v=c3\", \"title\": \"Three\"},\n"
                                "                \"not an entry\",\n"
                                "                {\"_type\": \"url\", \"url\": \"https://www.youtube.com/watch?v=d4\", "
                                "\"title\": \"Four\"}]}";
        QTest::newRow("four videos among others")
            << four
            << QStringList{"https://www.youtube.com/watch?v=a1", "http://www.youtube.com/watch?v=b2",
                           "https://www.youtube.com/watch?v=c3", "https://www.youtube.com/watch?v=d4"}
            << QStringList{"One", "Two", "Three", "Four"} << false << 0;
        // Shapes of yt-dlp's listings of YouTube Music and of Shorts.
        QTest::newRow("music and shorts entries by their id")
            << QByteArray("{\"entries\": ["
                          "{\"ie_key\": \"Youtube\", \"id\": \"mU5ic_id-01\", \"url\": "
                          "\"https://music.youtube.com/watch?v=mU5ic_id-01\", \"title\": \"Song\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"sh0rt5id_02\", \"url\": "
                          "\"https://www.youtube.com/shorts/sh0rt5id_02\", \"title\": \"Short\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"x/../y\", \"url\": "
                          "\"https://www.youtube.com/shorts/x\", \"title\": \"No id\"},"
                          "{\"id\": \"vim01\", \"url\": \"https://vimeo.com/vim01\", \"title\": \"Elsewhere\"}]}")
            << QStringList{"https://www.youtube.com/watch?v=mU5ic_id-01", "http://www.youtube.com/watch?v=sh0rt5id_02"}
            << QStringList{"Song", "Short"} << false << 0;
        QTest::newRow("private and deleted videos left out")
            << QByteArray("{\"entries\": ["
                          "{\"ie_key\": \"Youtube\", \"id\": \"a1\", \"url\": \"https://www.youtube.com/watch?v=a1\", "
                          "\"title\": \"[Private video]\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"b2\", \"url\": \"https://www.youtube.com/watch?v=b2\", "
                          "\"title\": \"Kept\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"c3\", \"url\": \"https://www.youtube.com/watch?v=c3\", "
                          "\"title\": \"[Deleted video]\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"d4\", \"url\": \"https://www.youtube.com/watch?v=d4\", "
                          "\"title\": \"Members\", \"availability\": \"subscriber_only\"}]}")
            << QStringList{"https://www.youtube.com/watch?v=b2"} << QStringList{"Kept"} << false << 3;
        QTest::newRow("an empty playlist")
            << QByteArray("{\"_type\": \"playlist\", \"entries\": []}") << QStringList() << QStringList() << false << 0;
        QTest::newRow("a single video's description")
            << QByteArray("{\"id\": \"a1\", \"url\": \"https://x/y\"}") << QStringList() << QStringList() << true << 0;
        QTest::newRow("not JSON") << QByteArray("ERROR: no playlist") << QStringList() << QStringList() << true << 0;
    }
    void playlistEntries()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, links);
        QFETCH(QStringList, titles);
        QFETCH(bool, refused);
        QFETCH(int, unavailable);
        PlaylistDescription playlist;
        QCOMPARE(ReadPlaylistDescription(json, playlist).IsEmpty(), !refused);
        QStringList readLinks, readTitles;
        for (const PlaylistEntry &entry : playlist.entries) {
            readLinks << entry.link;
            readTitles << entry.title;
        }
        QCOMPARE(readLinks, links);
        QCOMPARE(readTitles, titles);
        QCOMPARE(playlist.unavailable, unavailable);
    }

    void playlistLimit()
    {
        QByteArray json = "{\"entries\": [";
        // Ten entries above the limit are written. They are cut off without an error, so the
        // message stays empty and exactly the limit is read.
        for (qsizetype i = 0; i < PlaylistEntryLimit + 10; ++i)
            json += (i ? "," : "") + QByteArray("{\"url\": \"https://www.youtube.com/watch?v=v") + QByteArray::number(i)
                + "\"}";
        json += "]}";
        PlaylistDescription playlist;
        QVERIFY(ReadPlaylistDescription(json, playlist).IsEmpty());
        QCOMPARE(playlist.entries.size(), PlaylistEntryLimit);
    }

    // One video at a time, in the order queued, each with its own profile
    // and folder; a failure is marked with its reason and the queue goes on;
    // the summary counts the run and offers the update when a failure was
    // one that a newer youtube-dl mends.
    void queueRunsInOrder_data()
    {
        QTest::addColumn<QStringList>("failures"); // per video a1, b2, c3: empty, or its reason
        QTest::addColumn<int>("outdated");         // the video whose failure a newer youtube-dl mends; -1: none
        QTest::addColumn<QList<QueueState>>("states");
        QTest::addColumn<QStringList>("told");
        using S = QueueState;
        QTest::newRow("all saved") << QStringList{"", "", ""} << -1 << QList<S>{S::Saved, S::Saved, S::Saved}
                                   << QStringList();
        QTest::newRow("the second refused")
            << QStringList{"", "Private video", ""} << -1 << QList<S>{S::Saved, S::Failed, S::Saved}
            << QStringList{"Song b2: Private video"};
        // Only the first of the three failures is of the kind a newer youtube-dl mends. The
        // summary must still report that kind, though the later failures are ordinary ones.
        QTest::newRow("all refused, one for an old youtube-dl")
            << QStringList{"No formats", "Private video", "Gone"} << 0 << QList<S>{S::Failed, S::Failed, S::Failed}
            << QStringList{"Song a1: No formats", "Song b2: Private video", "Song c3: Gone"};
    }
    void queueRunsInOrder()
    {
        QFETCH(QStringList, failures);
        QFETCH(int, outdated);
        QFETCH(QList<QueueState>, states);
        QFETCH(QStringList, told);
        const QStringList ids{"a1", "b2", "c3"};
        for (int i = 0; i < ids.size(); ++i) {
            scripts[ids[i]] = {QStringLiteral("Song ") + ids[i], failures[i],
                               i == outdated ? JobMessageKind::OutdatedYoutubeDl : JobMessageKind::Warning};
        }
        const QString path = NewPath();
        auto queue = StubbedQueue(path);
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        QCOMPARE(queue->Add({Row("a1", 0, "/one/"), Row("b2", 40, "/two/"), Row("c3", 0, "/one/")}), 0);
        QVERIFY(queue->Running());
        QVERIFY(finished.wait(5000));
        const QString mp3 = ProfileAt(0).extension, mp4 = ProfileAt(40).extension;
        QCOMPARE(started, (QStringList{"a1 " + mp3 + " /one/", "b2 " + mp4 + " /two/", "c3 " + mp3 + " /one/"}));
        QCOMPARE(StatesOf(queue->Entries()), states);
        const int saved = int(states.count(QueueState::Saved));
        QCOMPARE(finished[0][0].toInt(), saved);
        QCOMPARE(finished[0][1].toInt(), 3);
        QCOMPARE(finished[0][2].toStringList(), told);
        QCOMPARE(finished[0][3].value<JobMessageKind>(),
                 outdated >= 0 ? JobMessageKind::OutdatedYoutubeDl : JobMessageKind::Warning);
        QCOMPARE(queue->Entries()[0].title, QStringLiteral("Song a1"));
        if (states[0] == QueueState::Saved)
            QCOMPARE(queue->Entries()[0].result, QStringLiteral("/one/Song a1.") + mp3);
        // No message per video, no sound; the bar is left empty, Stop off.
        QCOMPARE(view.messages, QStringList());
        QCOMPARE(view.sounds, QStringList());
        QCOMPARE(view.progress.position, 0);
        QVERIFY(!view.stopEnabled);
        QVERIFY(!queue->Running());
        QCOMPARE(LoadQueue(path).entries, queue->Entries());
        // A second run counts only its own videos.
        queue->Add({Row("a1", 0, "/three/")});
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished[1][1].toInt(), 1);
    }

    // The row in hand is marked converting when its job enters the
    // conversion, and kept so: a kill then leaves it waiting.
    void rowInHandFollowsTheJob()
    {
        scripts[QStringLiteral("a1")] = {QStringLiteral("Song a1"), {}, JobMessageKind::Warning, true};
        const QString path = NewPath();
        auto queue = StubbedQueue(path);
        queue->Add({Row("a1", 0, "/one/"), Row("b2", 0, "/one/")});
        QCOMPARE(queue->Entries()[0].state, QueueState::Downloading);
        QTRY_COMPARE(queue->Entries()[0].state, QueueState::Converting);
        QCOMPARE(queue->PercentOf(0), 0);
        QCOMPARE(queue->Current(), 0);
        QCOMPARE(queue->Entries()[0].title, QStringLiteral("Song a1"));
        QCOMPARE(LoadQueue(path).entries.value(0).title, QStringLiteral("Song a1"));
        // The file names the steps in hand, but loading turns them back to waiting, because the
        // job that held them does not exist after a restart.
        QCOMPARE(StatesOf(LoadQueue(path).entries), (QList<QueueState>{QueueState::Waiting, QueueState::Waiting}));
    }

    // Stop ends the video in hand: for the whole queue the rest wait for a
    // Resume, for one video the next starts; a closed window keeps the one
    // in hand waiting. Only a waiting row can be taken out.
    // While one video converts, the next one is described and fetched: its
    // row shows its own state, it waits for its turn to convert, and never
    // two transfers or two conversions run at once.
    void nextFetchesWhileOneConverts()
    {
        // The counts outlive each test, so what earlier queues left is cleared before the first
        // job starts.
        StubJob::Counts() = {};
        scripts[QStringLiteral("a1")] = {QStringLiteral("Song a1"), {}, JobMessageKind::Warning, true};
        scripts[QStringLiteral("b2")] = {QStringLiteral("Song b2"), {}, JobMessageKind::Warning, false, false, 70};
        scripts[QStringLiteral("c3")] = {QStringLiteral("Song c3")};
        auto queue = StubbedQueue(NewPath());
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        queue->Add({Row("a1", 0, "/one/"), Row("b2", 0, "/one/"), Row("c3", 0, "/one/")});
        QTRY_COMPARE(queue->PercentOf(1), 70);
        QTest::qWait(50);
        QCOMPARE(StatesOf(queue->Entries()),
                 (QList<QueueState>{QueueState::Converting, QueueState::Downloading, QueueState::Waiting}));
        QCOMPARE(started.size(), 2);
        QCOMPARE(queue->Current(), 0);
        QVERIFY(queue->InHand(1) && !queue->InHand(2));
        QVERIFY(!queue->Remove(1));
        // The bar is the converting video's, not the fetching one's.
        QCOMPARE(view.progress.position, 40);
        // Stops just the converting a1, which gives its turn to b2, whose callback has been
        // waiting; c3 follows. The run then ends with 2 saved of 3.
        queue->Stop(false);
        QVERIFY(finished.wait(5000));
        QCOMPARE(StatesOf(queue->Entries()),
                 (QList<QueueState>{QueueState::Stopped, QueueState::Saved, QueueState::Saved}));
        QCOMPARE(finished[0][0].toInt(), 2);
        QCOMPARE(finished[0][1].toInt(), 3);
        // A highest count of 1 shows that no two jobs were in the same step at once, though one
        // fetched while another converted. The final 0 shows that no job was left in its
        // conversion.
        QCOMPARE(StubJob::Counts().mostConverting, 1);
        QCOMPARE(StubJob::Counts().mostFetching, 1);
        QCOMPARE(StubJob::Counts().converting, 0);
    }

    // Two videos in hand, and the program ends without a word: the kept
    // queue has both to do again. A whole-queue Stop sends the one that was
    // only fetching back to waiting.
    void twoInHand()
    {
        scripts[QStringLiteral("a1")] = {QStringLiteral("Song a1"), {}, JobMessageKind::Warning, true};
        scripts[QStringLiteral("b2")] = {QStringLiteral("Song b2"), {}, JobMessageKind::Warning, false, true};
        const QString path = NewPath();
        auto queue = StubbedQueue(path);
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        queue->Add({Row("a1", 0, "/one/"), Row("b2", 0, "/one/"), Row("c3", 0, "/one/")});
        QTRY_VERIFY(queue->InHand(1));
        QTRY_COMPARE(queue->PercentOf(1), 40);
        // Read as raw bytes because LoadQueue turns both states into waiting and would hide what
        // was written.
        const QByteArray kept = testsupport::ReadWholeFile(path);
        QVERIFY2(kept.contains("\"converting\"") && kept.contains("\"downloading\""), kept.constData());
        QCOMPARE(StatesOf(LoadQueue(path).entries),
                 (QList<QueueState>{QueueState::Waiting, QueueState::Waiting, QueueState::Waiting}));
        queue->Stop(true);
        QTRY_VERIFY(!queue->Running());
        QTest::qWait(50);
        QCOMPARE(StatesOf(queue->Entries()),
                 (QList<QueueState>{QueueState::Stopped, QueueState::Waiting, QueueState::Waiting}));
        QVERIFY(queue->Paused());
        // Stopping the whole queue is a pause, not the end of a run, so no summary is sent, and c3
        // was not started.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(started.size(), 2);
    }

    // The service limits the session for up to an hour: the queue pauses
    // that long, counting down on the bar, and then goes on with that video
    // first; nothing new starts meanwhile and the rows wait in the queue's
    // file. A video limited again after the pause fails; Stop ends the pause.
    void sessionLimitPausesTheQueue_data()
    {
        QTest::addColumn<QString>("limited"); // once, always
        QTest::addColumn<bool>("stopped");    // during the pause
        QTest::addColumn<QList<QueueState>>("states");
        using S = QueueState;
        QTest::newRow("once: goes on after the pause") << "once" << false << QList<S>{S::Saved, S::Saved, S::Saved};
        QTest::newRow("again after the pause: fails") << "always" << false << QList<S>{S::Saved, S::Failed, S::Saved};
        QTest::newRow("Stop ends the pause") << "once" << true << QList<S>{S::Saved, S::Saved, S::Saved};
    }
    void sessionLimitPausesTheQueue()
    {
        QFETCH(QString, limited);
        QFETCH(bool, stopped);
        QFETCH(QList<QueueState>, states);
        const int usualUnit = RetryPauseUnitMs(), usualLimit = SessionLimitSeconds();
        const auto restore = qScopeGuard([=] {
            RetryPauseUnitMs() = usualUnit;
            SessionLimitSeconds() = usualLimit;
        });
        RetryPauseUnitMs() = 20;
        SessionLimitSeconds() = stopped ? 3600 : 3;
        const QString reason = QStringLiteral(
            "Error: [youtube] b2: This content isn't available, try again later. The current session has been "
            "rate-limited by YouTube for up to an hour.");
        scripts[QStringLiteral("a1")] = {QStringLiteral("Song a1")};
        scripts[QStringLiteral("b2")] = {QStringLiteral("Song b2"), reason, JobMessageKind::SessionLimited};
        scripts[QStringLiteral("c3")] = {QStringLiteral("Song c3")};
        const QString path = NewPath();
        auto queue = StubbedQueue(path);
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        const QString pause =
            QStringLiteral("The video service limits this session for up to an hour: the queue goes on in ");
        // Once no video is in hand, the bar shows the pause.
        bool sawPause = false;
        view.progress.moved = [&] {
            if (sawPause || queue->Current() >= 0 || !view.labelShown)
                return;
            sawPause = true;
            QCOMPARE(StatesOf(queue->Entries()),
                     (QList<QueueState>{QueueState::Saved, QueueState::Waiting, QueueState::Waiting}));
            QCOMPARE(StatesOf(LoadQueue(path).entries), StatesOf(queue->Entries()));
            QVERIFY(queue->Running());
            QVERIFY(view.stopEnabled);
            if (limited == QLatin1String("once"))
                scripts[QStringLiteral("b2")] = {QStringLiteral("Song b2")};
        };
        queue->Add({Row("a1", 0, "/one/"), Row("b2", 0, "/one/"), Row("c3", 0, "/one/")});
        if (stopped) {
            QTRY_VERIFY(sawPause && view.progress.Text().startsWith(pause));
            queue->Stop(true);
            QVERIFY(!queue->Running());
            QVERIFY(queue->Paused());
            QVERIFY(!view.labelShown);
            QCOMPARE(StatesOf(LoadQueue(path).entries),
                     (QList<QueueState>{QueueState::Saved, QueueState::Waiting, QueueState::Waiting}));
            QCOMPARE(finished.count(), 0);
            queue->Resume();
        }
        QVERIFY(finished.wait(10000));
        QVERIFY(sawPause);
        QCOMPARE(StatesOf(queue->Entries()), states);
        // The limited video first once the pause is over.
        QCOMPARE(started.size(), 4);
        QVERIFY(started[2].startsWith(QStringLiteral("b2 ")));
        QCOMPARE(finished[0][0].toInt(), limited == QLatin1String("once") ? 3 : 2);
        QCOMPARE(finished[0][1].toInt(), 3);
        QCOMPARE(finished[0][2].toStringList(),
                 limited == QLatin1String("once") ? QStringList() : QStringList{"Song b2: " + reason});
        if (!stopped) {
            // Every second of the pause on the bar, and in the summary.
            const QStringList shown = view.progress.texts.filter(pause);
            QCOMPARE(shown, (QStringList{pause + "0:03", pause + "0:02", pause + "0:01"}));
            QCOMPARE(finished[0][4].toInt(), 3);
        }
    }

    void stopAndRemove_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<QueueState>>("states");
        QTest::addColumn<int>("summaries");
        using S = QueueState;
        // The states are those of a1 and b2 after the stop, as c3 is taken out first; the number
        // says how many summaries are expected.
        QTest::newRow("the whole queue") << "whole" << QList<S>{S::Stopped, S::Waiting} << 0;
        QTest::newRow("this video") << "one" << QList<S>{S::Stopped, S::Saved} << 1;
        QTest::newRow("the window closed") << "closed" << QList<S>{S::Waiting, S::Waiting} << 0;
    }
    void stopAndRemove()
    {
        QFETCH(QString, how);
        QFETCH(QList<QueueState>, states);
        QFETCH(int, summaries);
        scripts[QStringLiteral("a1")] = {QStringLiteral("Song a1"), {}, JobMessageKind::Warning, true};
        scripts[QStringLiteral("b2")] = {QStringLiteral("Song b2")};
        auto queue = StubbedQueue(NewPath());
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        queue->Add({Row("a1", 0, "/one/"), Row("b2", 0, "/one/"), Row("c3", 0, "/one/")});
        QTRY_COMPARE(queue->Entries()[0].state, QueueState::Converting);
        // Row 0 is in hand and there is no row 3, so both are refused. Row 2 still waits, since at
        // most one row is fetched ahead of the converting one.
        QVERIFY(!queue->Remove(0));
        QVERIFY(!queue->Remove(3));
        QVERIFY(queue->Remove(2));
        if (how == QLatin1String("closed"))
            queue->WindowClosed();
        else
            queue->Stop(how == QLatin1String("whole"));
        QTRY_VERIFY(!queue->Running());
        QTest::qWait(50);
        QCOMPARE(StatesOf(queue->Entries()), states);
        QCOMPARE(finished.count(), summaries);
        // Being stopped is not a failure, so the row carries no reason.
        QCOMPARE(queue->Entries()[0].reason, QString());
        // After a single stop the queue ran to its end, so it is not paused; the other two ways
        // leave it paused with rows still to do.
        QCOMPARE(queue->Paused(), how != QLatin1String("one"));
        if (how == QLatin1String("whole")) {
            // Finished rows stay until cleared; the waiting one goes on.
            QVERIFY(!queue->Remove(0));
            queue->Resume();
            QVERIFY(finished.wait(5000));
            // The total is 2 although only b2 runs after the Resume: the stopped a1 still belongs
            // to the run, but not to the saved ones.
            QCOMPARE(finished[0][0].toInt(), 1);
            QCOMPARE(finished[0][1].toInt(), 2);
            queue->Clear(false);
            QCOMPARE(queue->Entries().size(), 0);
        }
    }

    // Videos of one queue never share a file, whatever their titles: the
    // queue hands each job its own folder, tells it which files it keeps
    // (those of the videos saved before, in any folder) and takes the
    // job's result and whether it was renamed.
    void sameTitlesTakeFreeNames()
    {
        for (const QString &id : {QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3")})
            scripts[id] = {QStringLiteral("Intro")};
        scripts[QStringLiteral("o4")] = {QStringLiteral("Outro")};
        StubJob::AskedAbout() = {"/one/Intro.aac", "/one/Intro (2).aac", "/two/Intro.aac", "/one/Outro.aac"};
        auto queue = StubbedQueue(NewPath());
        QSignalSpy finished(queue.get(), &DownloadQueue::Finished);
        queue->Add({Row("i1", 0, "/one/"), Row("i2", 0, "/one/"), Row("i3", 0, "/two/"), Row("o4", 0, "/one/")});
        QVERIFY(finished.wait(5000));
        QCOMPARE(started, (QStringList{"i1 aac /one/", "i2 aac /one/", "i3 aac /two/", "o4 aac /one/"}));
        QCOMPARE(StubJob::KeptAtEnds(),
                 (QStringList{"i1: ", "i2: /one/Intro.aac", "i3: /one/Intro.aac, /one/Intro (2).aac",
                              "o4: /one/Intro.aac, /one/Intro (2).aac, /two/Intro.aac"}));
        QStringList results;
        QList<bool> renamed;
        for (const QueueEntry &entry : queue->Entries()) {
            results << entry.result;
            renamed << entry.renamed;
        }
        QCOMPARE(results, (QStringList{"/one/Intro.aac", "/one/Intro (2).aac", "/two/Intro.aac", "/one/Outro.aac"}));
        QCOMPARE(renamed, (QList<bool>{false, true, false, false}));
    }

    // Kept and read back as it was; a video in hand comes back waiting.
    void queueKeptAndRead()
    {
        QList<QueueEntry> entries{Entry("a1", QueueState::Saved),       Entry("b2", QueueState::Converting),
                                  Entry("c3", QueueState::Downloading), Entry("d4", QueueState::Waiting),
                                  Entry("e5", QueueState::Failed),      Entry("f6", QueueState::Stopped)};
        entries[0].title = QStringLiteral("One \"quoted\" \u2014 title");
        entries[0].result = QStringLiteral("/music/One.mp3");
        entries[4].reason = QStringLiteral("Error: Private video");
        entries[3].partFrom = QStringLiteral("1:02");
        entries[3].partTo = QStringLiteral("2:30.5");
        entries[5].oneFilePerChapter = true;
        entries[4].followedList = QStringLiteral("PL1");
        const QString path = NewPath();
        QCOMPARE(SaveQueue(entries, path), QString());
        const LoadedQueue loaded = LoadQueue(path);
        QCOMPARE(loaded.setAsidePath, QString());
        QList<QueueEntry> expected = entries;
        expected[1].state = QueueState::Waiting;
        expected[2].state = QueueState::Waiting;
        QCOMPARE(loaded.entries, expected);
        QCOMPARE(WaitingCount(loaded.entries), 3);
        // Replaced as a whole, no new file left beside it.
        QCOMPARE(SaveQueue({}, path), QString());
        QCOMPARE(LoadQueue(path).entries, QList<QueueEntry>());
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"queue.json"});
    }

    void noQueueFile()
    {
        // A missing file is not a damaged one: it gives no rows, and nothing is set aside.
        const LoadedQueue loaded = LoadQueue(NewPath());
        QVERIFY(loaded.entries.isEmpty());
        QCOMPARE(loaded.setAsidePath, QString());
    }

    // Values a hand or another program put there are read as the defaults;
    // an entry whose link is no watch link is left out.
    void valuesOutOfRange()
    {
        const QString path = NewPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::WriteWholeFile(
            path,
            "{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": [\n"
            "            {\"link\": \"https://www.youtube.com/watch?v=a1\", \"profile\": 99, \"volume\": -2, "
            "\"state\": \"exploded\"},\n"
            "            {\"link\": \"file:///etc/passwd\"},\n"
            "            {\"link\": \"https://www.youtube.com/watch?v=b2\", \"profile\": \"37\", \"title\": 7}]}");
        const LoadedQueue loaded = LoadQueue(path);
        // The middle entry is dropped, so the third in the file is at position 1 here. It stays
        // although its title is a number, which is read as an empty text.
        QCOMPARE(loaded.entries.size(), 2);
        // Each value is replaced by itself: 99 by the default profile, -2 by 0, an unknown state
        // by waiting. One bad value does not lose the row.
        QCOMPARE(loaded.entries[0].profileIndex, DefaultProfileIndex);
        QCOMPARE(loaded.entries[0].volumeIndex, 0);
        QCOMPARE(loaded.entries[0].state, QueueState::Waiting);
        QCOMPARE(loaded.entries[1].link, QStringLiteral("https://www.youtube.com/watch?v=b2"));
        QCOMPARE(loaded.entries[1].title, QString());
    }

    // The videos saved per folder and kind of file: kept across runs, two
    // folders apart, notes of earlier versions read, and a damaged file set
    // aside for an empty list and told of once.
    void savedVideosAreRemembered()
    {
        const QString path = work.filePath(QStringLiteral("saved%1/saved-videos.json").arg(++files));
        const QString music = QStringLiteral("/music/Ärger/"), films = QStringLiteral("/films");
        const QString mp3 = QStringLiteral("mp3"), mp4 = QStringLiteral("mp4");
        {
            SavedVideos saved(path);
            QCOMPARE(saved.In(music, mp3), QSet<QString>());
            QCOMPARE(saved.Remember(music, QStringLiteral("a1"), mp3, QString()), QString());
            QCOMPARE(
                saved.Remember(music + QStringLiteral("./"), QStringLiteral("b2"), QStringLiteral("MP3"), QString()),
                QString());
            QCOMPARE(saved.Remember(music, QStringLiteral("a1"), mp3, QString()), QString());
            QCOMPARE(saved.Remember(music, QStringLiteral("c3"), mp4, QString()), QString());
            QCOMPARE(saved.Remember(films, QStringLiteral("a1"), mp4, QString()), QString());
            QCOMPARE(saved.TakeTroubles(), QList<OwnJsonTrouble>());
        }
        // Another copy, or the next run, reads what this one wrote.
        const SavedVideos again(path);
        QCOMPARE(again.In(QStringLiteral("/music/Ärger"), mp3),
                 (QSet<QString>{QStringLiteral("a1"), QStringLiteral("b2")}));
        QCOMPARE(again.In(music, mp4), QSet<QString>{QStringLiteral("c3")});
        QCOMPARE(again.In(films + u'/', mp4), QSet<QString>{QStringLiteral("a1")});
        QCOMPARE(again.In(films, mp3), QSet<QString>());

        // A note of earlier versions names no file: it counts as saved.
        testsupport::WriteWholeFile(path,
                                    "{\"format\": \"quarrivale-saved-videos\", \"version\": 1, \"folders\": "
                                    "{\"/films\": [\"e5.mp4\", {\"video\": \"f6.mp4\"}]}}");
        QCOMPARE(again.In(films, mp4), (QSet<QString>{QStringLiteral("e5"), QStringLiteral("f6")}));

        testsupport::WriteWholeFile(path, "{\"format\": \"quarrivale-saved-videos\", \"version\": 1, \"folders\": [");
        SavedVideos damaged(path);
        QCOMPARE(damaged.In(music, mp3), QSet<QString>());
        QVERIFY(damaged.SetAsidePath().contains(QStringLiteral(".damaged-")));
        QVERIFY(QFileInfo::exists(damaged.SetAsidePath()));
        QCOMPARE(damaged.TakeTroubles(), (QList<OwnJsonTrouble>{{path, {}, damaged.SetAsidePath()}}));
        QCOMPARE(damaged.Remember(music, QStringLiteral("d4"), mp3, QString()), QString());
        QCOMPARE(damaged.In(music, mp3), QSet<QString>{QStringLiteral("d4")});
        QCOMPARE(damaged.TakeTroubles(), QList<OwnJsonTrouble>());
    }

    // A remembered video counts as saved while a file it was saved as is
    // there, under the name it was written with, or its album's folder.
    void savedVideoCountsWhileItsFileIsThere_data()
    {
        QTest::addColumn<QStringList>("savedAs"); // one note each, in the folder
        QTest::addColumn<QStringList>("there");   // in the folder then; "/" at the end: a folder
        QTest::addColumn<bool>("counted");
        QTest::newRow("its file there") << QStringList{"Song.mp3"} << QStringList{"Song.mp3"} << true;
        QTest::newRow("its file deleted") << QStringList{"Song.mp3"} << QStringList() << false;
        QTest::newRow("saved as (2), that file there")
            << QStringList{"Song (2).mp3"} << QStringList{"Song (2).mp3"} << true;
        QTest::newRow("saved as (2), only another file of the title there")
            << QStringList{"Song (2).mp3"} << QStringList{"Song.mp3"} << false;
        QTest::newRow("its album there") << QStringList{"Album"} << QStringList{"Album/"} << true;
        QTest::newRow("its album deleted") << QStringList{"Album"} << QStringList{"Album.mp3"} << false;
        QTest::newRow("saved twice, the first file there")
            << QStringList{"Song.mp3", "Song (2).mp3"} << QStringList{"Song.mp3"} << true;
        QTest::newRow("saved twice, both deleted")
            << QStringList{"Song.mp3", "Song (2).mp3"} << QStringList{"Other.mp3"} << false;
    }
    void savedVideoCountsWhileItsFileIsThere()
    {
        QFETCH(QStringList, savedAs);
        QFETCH(QStringList, there);
        QFETCH(bool, counted);
        const QString folder = work.filePath(QStringLiteral("there%1/").arg(++files));
        QVERIFY(QDir().mkpath(folder));
        SavedVideos saved(work.filePath(QStringLiteral("there%1.json").arg(files)));
        for (const QString &name : savedAs)
            QCOMPARE(saved.Remember(folder, QStringLiteral("a1"), QStringLiteral("mp3"), folder + name), QString());
        for (const QString &name : there) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir().mkpath(folder + name));
            else
                testsupport::WriteWholeFile(folder + name, "ID3");
        }
        QCOMPARE(saved.In(folder, QStringLiteral("mp3")),
                 counted ? QSet<QString>{QStringLiteral("a1")} : QSet<QString>());
    }

    // Followed playlists: one per list and folder, kept across runs, taken
    // back, and a damaged file set aside for an empty list and told of once.
    void followedPlaylistsAreKept()
    {
        const QString path = work.filePath(QStringLiteral("followed%1/followed.json").arg(++files));
        FollowedPlaylists followed(path);
        QCOMPARE(followed.List(), QList<FollowedPlaylist>());
        const FollowedPlaylist songs{QStringLiteral("PL1"),
                                     QStringLiteral("Songs"),
                                     QStringLiteral("/music/"),
                                     0,
                                     5,
                                     {QStringLiteral("a1"), QStringLiteral("b2")},
                                     {{QStringLiteral("x9"), 2}}};
        FollowedPlaylist films = songs;
        films.folder = QStringLiteral("/films/");
        films.profileIndex = 40;
        QCOMPARE(followed.Follow(songs), QString());
        QCOMPARE(followed.Follow(films), QString());
        FollowedPlaylist more = songs;
        more.known = QStringList{QStringLiteral("c3")};
        more.failures.clear();
        // In place of the first, whose known videos and failures stay.
        QCOMPARE(followed.Follow(more), QString());
        FollowedPlaylist merged = songs;
        merged.known = QStringList{"c3", "a1", "b2"};
        QCOMPARE(FollowedPlaylists(path).List(), (QList<FollowedPlaylist>{merged, films}));
        QCOMPARE(more.Address(), QStringLiteral("https://www.youtube.com/playlist?list=PL1"));
        QCOMPARE(followed.Unfollow(QStringLiteral("PL1"), QStringLiteral("/music")), QString());
        QCOMPARE(followed.List(), QList<FollowedPlaylist>{films});
        QCOMPARE(followed.TakeTroubles(), QList<OwnJsonTrouble>());

        testsupport::WriteWholeFile(path, "[]");
        QCOMPARE(followed.List(), QList<FollowedPlaylist>());
        QVERIFY(QFileInfo::exists(followed.SetAsidePath()));
        QCOMPARE(followed.TakeTroubles(), (QList<OwnJsonTrouble>{{path, {}, followed.SetAsidePath()}}));
        QCOMPARE(followed.List(), QList<FollowedPlaylist>());
        QCOMPARE(followed.TakeTroubles(), QList<OwnJsonTrouble>());
    }

    // What a check learns goes into the playlist as the file holds it now:
    // videos done with and failures counted, each beside another copy's; a
    // playlist no longer followed stays so.
    void followedPlaylistChangedInPlace()
    {
        const QString path = work.filePath(QStringLiteral("followed%1/followed.json").arg(++files));
        FollowedPlaylists one(path), other(path);
        const QString list = QStringLiteral("PL1"), folder = QStringLiteral("/music/");
        QCOMPARE(one.Follow({list, QStringLiteral("Songs"), folder, 0, 0, {QStringLiteral("a1")}, {}}), QString());
        QCOMPARE(one.Know(list, QStringLiteral("/music"), {QStringLiteral("b2")}), QString());
        QCOMPARE(other.Know(list, folder, {QStringLiteral("c3")}), QString());
        QCOMPARE(one.Failed(list, folder, QStringLiteral("d4")), 1);
        QCOMPARE(other.Failed(list, folder, QStringLiteral("d4")), 2);
        QCOMPARE(one.Failed(list, folder, QStringLiteral("e5")), 1);
        // Saved at last: done with, its failures gone.
        QCOMPARE(other.Know(list, folder, {QStringLiteral("e5")}), QString());
        QCOMPARE(one.Failed(list, folder, QStringLiteral("e5")), 0);
        const std::optional<FollowedPlaylist> now = other.Find(list, folder);
        QVERIFY(now);
        QCOMPARE(now->known, (QStringList{"a1", "b2", "c3", "e5"}));
        QCOMPARE(now->failures, (QMap<QString, int>{{QStringLiteral("d4"), 2}}));

        QCOMPARE(other.Unfollow(list, folder), QString());
        QCOMPARE(one.Know(list, folder, {QStringLiteral("f6")}), QString());
        QCOMPARE(one.Failed(list, folder, QStringLiteral("d4")), 0);
        QCOMPARE(one.List(), QList<FollowedPlaylist>());
        QVERIFY(!one.Find(list, folder));
    }

    // A file of ours that cannot be opened is no damaged file: it is left as
    // it is, nothing is written over it, and the trouble is given once.
    void ownFileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("saved videos") << "saved";
        QTest::newRow("followed playlists") << "followed";
        QTest::newRow("a queue left behind") << "queue";
    }
    void ownFileThatCannotBeOpened()
    {
#ifdef Q_OS_WIN
        QSKIP("A file that its owner may not read is made otherwise on Windows");
#else
        QFETCH(QString, kind);
        const QString folder = work.filePath(QStringLiteral("closed%1/").arg(++files));
        const QString name =
            kind == QLatin1String("queue") ? QStringLiteral("queue-0123456789abcdef.json") : QStringLiteral("own.json");
        const QString path = folder + name;
        QByteArray content;
        if (kind == QLatin1String("saved"))
            content = "{\"format\": \"quarrivale-saved-videos\", \"version\": 1, \"folders\": "
                      "{\"/music\": [\"a1.mp3\"]}}";
        else if (kind == QLatin1String("followed"))
            content = "{\"format\": \"quarrivale-followed-playlists\", \"version\": 1, \"playlists\": "
                      "[{\"id\": \"PL1\", \"folder\": \"/music/\", \"known\": [\"a1\"]}]}";
        else
            content = "{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": "
                      "[{\"link\": \"http://www.youtube.com/watch?v=a1\"}]}";
        QVERIFY(QDir().mkpath(folder));
        testsupport::WriteWholeFile(path, content);
        const QList<OwnJsonTrouble> once{{path, QStringLiteral("Permission denied"), {}}};
        {
            const testsupport::FilePermissionsEnforced enforced;
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (kind == QLatin1String("saved")) {
                SavedVideos saved(path);
                QCOMPARE(saved.In(QStringLiteral("/music"), QStringLiteral("mp3")), QSet<QString>());
                QCOMPARE(
                    saved.Remember(QStringLiteral("/music"), QStringLiteral("b2"), QStringLiteral("mp3"), QString()),
                    QStringLiteral("Permission denied"));
                QCOMPARE(saved.TakeTroubles(), once);
                QCOMPARE(saved.In(QStringLiteral("/music"), QStringLiteral("mp3")), QSet<QString>());
                QCOMPARE(saved.TakeTroubles(), QList<OwnJsonTrouble>());
            } else if (kind == QLatin1String("followed")) {
                FollowedPlaylists followed(path);
                QCOMPARE(followed.List(), QList<FollowedPlaylist>());
                QCOMPARE(followed.Know(QStringLiteral("PL1"), QStringLiteral("/music/"), {QStringLiteral("b2")}),
                         QStringLiteral("Permission denied"));
                QCOMPARE(followed.Follow({QStringLiteral("PL2"), {}, QStringLiteral("/films/"), 0, 0, {}, {}}),
                         QStringLiteral("Permission denied"));
                QCOMPARE(followed.TakeTroubles(), once);
                QCOMPARE(followed.List(), QList<FollowedPlaylist>());
                QCOMPARE(followed.TakeTroubles(), QList<OwnJsonTrouble>());
            } else {
                LeftQueues left(folder, QString(), folder + QStringLiteral("none.json"));
                QCOMPARE(left.Entries(), QList<QueueEntry>());
                QCOMPARE(left.SetAside(), QStringList());
                QCOMPARE(left.Unreadable(), once);
                left.RemoveFiles();
            }
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        QCOMPARE(testsupport::ReadWholeFile(path), content);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
#endif
    }

    // Two running copies noting videos in one file at the same time: the
    // file's lock keeps every one of them.
    void twoCopiesKeepEachOthersChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("videos saved") << "remember";
        QTest::newRow("videos a followed playlist is done with") << "know";
    }
    void twoCopiesKeepEachOthersChanges()
    {
        QFETCH(QString, kind);
        const QString folder = work.filePath(QStringLiteral("both%1/").arg(++files));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("own.json");
        const bool know = kind == QLatin1String("know");
        if (know)
            QCOMPARE(FollowedPlaylists(path).Follow({QStringLiteral("PL1"), {}, folder, 0, 0, {}, {}}), QString());
        constexpr int each = 300;
        std::array<QProcess, 2> copies;
        for (qsizetype i = 0; i < qsizetype(copies.size()); ++i) {
            QStringList arguments{kind, path};
            if (know)
                arguments << QStringLiteral("PL1");
            arguments << folder << QStringLiteral("c%1v").arg(i) << QString::number(each);
            copies[i].start(OwnerProgram(), arguments);
        }
        for (QProcess &copy : copies) {
            QTRY_VERIFY_WITH_TIMEOUT(copy.canReadLine(), 30000);
            QCOMPARE(copy.readLine().trimmed(), QByteArray("ready"));
        }
        // Both at once: each is told before either is waited for.
        for (QProcess &copy : copies) {
            copy.write("go\n");
            QVERIFY(copy.waitForBytesWritten(30000));
        }
        for (QProcess &copy : copies) {
            QVERIFY(copy.waitForFinished(120000));
            QCOMPARE(copy.exitCode(), 0);
        }
        const qsizetype kept = know ? FollowedPlaylists(path).List().value(0).known.size()
                                    : SavedVideos(path).In(folder, QStringLiteral("mp3")).size();
        QCOMPARE(kept, 2 * each);
    }

    // A lock left by a copy that was killed is taken at once; one that a
    // running copy holds is waited for, within bounds: then the file is left
    // as it was and the reason given.
    void lockOfAnotherCopy_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("written");
        QTest::newRow("its copy killed") << true << true;
        QTest::newRow("its copy holds it") << false << false;
    }
    void lockOfAnotherCopy()
    {
        QFETCH(bool, killed);
        QFETCH(bool, written);
        const QString folder = work.filePath(QStringLiteral("held%1/").arg(++files));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("own.json");
        const OwnJsonLockTiming usual = OwnJsonLockTimings();
        const auto restore = qScopeGuard([usual] { OwnJsonLockTimings() = usual; });
        // No wait at all: only a lock whose copy has ended is taken so.
        OwnJsonLockTimings().waitMs = killed ? 0 : 200;
        QProcess holder;
        holder.start(OwnerProgram(), {QStringLiteral("hold"), path});
        QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 30000);
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        QVERIFY(QFileInfo::exists(OwnJsonLockPath(path)));
        if (killed) {
            holder.kill();
            QVERIFY(holder.waitForFinished(30000));
        }
        SavedVideos saved(path);
        QCOMPARE(saved.Remember(folder, QStringLiteral("a1"), QStringLiteral("mp3"), QString()).isEmpty(), written);
        QCOMPARE(saved.In(folder, QStringLiteral("mp3")),
                 written ? QSet<QString>{QStringLiteral("a1")} : QSet<QString>());
        if (!killed) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(30000));
        }
    }

    // A followed playlist's new videos: neither done with nor left out (saved
    // in its folder, or queued there), nor failed at the last allowed check,
    // in the listing's order, each once, and no more than one check takes.
    void newVideosOfAFollowedPlaylist_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("failed"); // "<id>=<checks>"
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("fresh");
        QTest::newRow("one new") << QStringList{"v0", "v1"} << QStringList() << QStringList() << 3 << QStringList{"v2"};
        QTest::newRow("new but saved meanwhile")
            << QStringList{"v0"} << QStringList{"v1"} << QStringList() << 3 << QStringList{"v2"};
        QTest::newRow("nothing new") << QStringList{"v0", "v1", "v2"} << QStringList() << QStringList() << 3
                                     << QStringList();
        QTest::newRow("failed at two checks: once more")
            << QStringList{"v0"} << QStringList() << QStringList{"v1=2"} << 3 << QStringList{"v1", "v2"};
        QTest::newRow("failed at three checks: left alone")
            << QStringList{"v0"} << QStringList() << QStringList{"v1=3"} << 3 << QStringList{"v2"};
        QStringList first50;
        for (int i = 0; i < 50; ++i)
            first50 << QStringLiteral("v%1").arg(i);
        QTest::newRow("at most 50") << QStringList() << QStringList() << QStringList() << 60 << first50;
    }
    void newVideosOfAFollowedPlaylist()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, failed);
        QFETCH(int, listed);
        QFETCH(QStringList, fresh);
        PlaylistDescription listing;
        for (int i = 0; i < listed; ++i)
            listing.entries << PlaylistEntry{QStringLiteral("https://www.youtube.com/watch?v=v%1").arg(i), {}};
        // A list may hold a video twice.
        listing.entries << listing.entries.last();
        FollowedPlaylist followed;
        followed.known = known;
        for (const QString &failure : failed)
            followed.failures.insert(failure.section(u'=', 0, 0), failure.section(u'=', 1).toInt());
        QStringList ids;
        for (const PlaylistEntry &entry : NewVideosOf(followed, listing, QSet<QString>(saved.begin(), saved.end())))
            ids << ClassifyLink(entry.link).videoId;
        QCOMPARE(ids, fresh);
        QCOMPARE(VideoIdsOf(listing).size(), listed + 1);
    }

    // A file that is not our queue is set aside, never read again nor lost.
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << QByteArray(
            "{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": [{\"li");
        // The length is given because the text starts with a NUL; without it the array would end
        // there and be empty.
        QTest::newRow("not JSON") << QByteArray("\x00\xFF garbage", 11);
        QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1, \"entries\": []}");
        // A newer version is treated like damage: its rows may mean something else, and the next
        // save to this path would replace them.
        QTest::newRow("a newer version") << QByteArray(
            "{\"format\": \"quarrivale-queue\", \"version\": 2, \"entries\": []}");
        QTest::newRow("entries not a list")
            << QByteArray("{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": {}}");
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        const QString path = NewPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::WriteWholeFile(path, content);
        const LoadedQueue loaded = LoadQueue(path);
        QVERIFY(loaded.entries.isEmpty());
        QVERIFY(!loaded.setAsidePath.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(testsupport::ReadWholeFile(loaded.setAsidePath), content);
        // The next queue is kept as usual.
        QCOMPARE(SaveQueue({Entry("a1", QueueState::Waiting)}, path), QString());
        QCOMPARE(LoadQueue(path).entries.size(), 1);
    }

    // A folder that takes no file: the reason, and the kept queue as it was.
    void unwritableFolderKeepsTheOldQueue()
    {
#ifdef Q_OS_WIN
        QSKIP("A read-only folder still takes new files on Windows");
#else
        const QString path = NewPath();
        QCOMPARE(SaveQueue({Entry("a1", QueueState::Waiting)}, path), QString());
        const QString folder = QFileInfo(path).absolutePath();
        const testsupport::FilePermissionsEnforced enforced;
        // Reading and entering the folder stay allowed, but no file can be added or renamed in it,
        // which replacing the queue file needs.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QString reason = SaveQueue({}, path);
        // The right to write is given back before the checks, as the temporary folder could not be
        // fully deleted if one of them failed first.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!reason.isEmpty());
        // The row saved first must still be there: a failed save may neither empty nor shorten the
        // old file.
        QCOMPARE(LoadQueue(path).entries.size(), 1);
#endif
    }
};

// The class is declared in a .cpp file, so the moc output that its Q_OBJECT needs is included
// after it, where the whole class is known.
QUARRIVALE_CORE_TEST_MAIN(QueueTest)
#include "tst_queue.moc"
