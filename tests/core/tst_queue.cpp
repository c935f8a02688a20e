#include <QtTest>

#include "CoreTestSupport.h"

#include "core/encoder/OutputProfiles.h"
#include "core/job/LinkList.h"
#include "core/job/PlaylistDescription.h"
#include "core/job/KeptQueues.h"
#include "core/job/QueueFile.h"
#include "FakeProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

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

} // namespace

// Several videos at once: the links in a text, a playlist as youtube-dl
// lists it, and the queue kept across runs.
class QueueTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    int files = 0;

    QString NewPath() { return work.filePath(QStringLiteral("queue%1/queue.json").arg(++files)); }

    static QStringList LinksOf(const QList<QueueEntry> &entries)
    {
        QStringList links;
        for (const QueueEntry &entry : entries)
            links << entry.link.section(QLatin1Char('='), -1);
        return links;
    }

private slots:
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
        const OwnQueueFile ours(folder);
        QCOMPARE(SaveQueue({Entry("o1", QueueState::Waiting)}, ours.Path()), QString());
        QCOMPARE(SaveQueue({Entry("x9", QueueState::Waiting)}, older), QString());
        QProcess other;
        other.start(testsupport::FakeProgram::ProgramPath(QCoreApplication::applicationDirPath()
                                                          + QStringLiteral("/queue_owner")),
                    {folder, QStringLiteral("a1"), QStringLiteral("b2")});
        QVERIFY2(other.waitForReadyRead(30000), qPrintable(other.errorString()));
        const QString otherFile = QString::fromLocal8Bit(other.readLine()).trimmed();
        QVERIFY(QFileInfo::exists(otherFile));
        QCOMPARE(LinksOf(LeftQueues(folder, ours.Path(), older).Entries()), QStringList{"x9"});

        if (killed) {
            other.kill();
        } else {
            other.closeWriteChannel();
        }
        QVERIFY(other.waitForFinished(30000));
        LeftQueues left(folder, ours.Path(), older);
        QCOMPARE(LinksOf(left.Entries()), (QStringList{"x9", "a1", "b2"}));
        // A copy that starts meanwhile finds nothing to offer, ours neither.
        QCOMPARE(LeftQueues(folder, QString(), older).Entries().size(), 0);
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
        QTest::newRow("one link") << "www.youtube.com/watch?v=a1" << QStringList{"http://www.youtube.com/watch?v=a1"};
        QTest::newRow("blanks, tabs and line breaks")
            << "https://www.youtube.com/watch?v=a1  https://youtu.be/b2\n\thttps://www.youtube.com/watch?v=c3\r\n"
            << QStringList{"https://www.youtube.com/watch?v=a1", "http://www.youtube.com/watch?v=b2",
                           "https://www.youtube.com/watch?v=c3"};
        QTest::newRow("each once, in the order given")
            << "https://www.youtube.com/watch?v=c3 https://www.youtube.com/watch?v=a1 https://www.youtube.com/watch?v=c3"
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
        QCOMPARE(LinksIn(text), links);
    }

    void playlistOfALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("page");
        QTest::newRow("a video alone") << "https://www.youtube.com/watch?v=a1" << "" << false;
        QTest::newRow("a video of a playlist") << "https://www.youtube.com/watch?v=a1&list=PL9x" << "PL9x" << false;
        QTest::newRow("the playlist's page") << "www.youtube.com/playlist?list=PL9x" << "PL9x" << true;
        QTest::newRow("a page without a list") << "https://www.youtube.com/playlist" << "" << false;
    }
    void playlistOfALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        QFETCH(bool, page);
        QCOMPARE(PlaylistIdOf(link), id);
        QCOMPARE(IsPlaylistPage(link), page);
        QCOMPARE(PlaylistArguments(link).last(), link);
        // Never more than are taken: a huge listing would outgrow what is read.
        QVERIFY(PlaylistArguments(link).join(QLatin1Char(' ')).contains(QStringLiteral("--playlist-items 1:5000")));
        QCOMPARE(PlaylistArguments(link).at(PlaylistArguments(link).size() - 2), QStringLiteral("--"));
    }

    // yt-dlp's --flat-playlist answer: its videos in order; what is no video
    // of the service is skipped.
    void playlistEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("refused");
        const QByteArray four =
            "{\"_type\": \"playlist\", \"title\": \"Songs\", \"entries\": [\n"
            "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"a1\", \"url\": \"https://www.youtube.com/watch?v=a1\", \"title\": \"One\"},\n"
            "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"b2\", \"url\": \"b2\", \"title\": \"Two\"},\n"
            "                {\"_type\": \"url\", \"ie_key\": \"YoutubeTab\", \"url\": \"https://www.youtube.com/channel/UC1\", \"title\": \"A channel\"},\n"
            "                {\"_type\": \"url\", \"ie_key\": \"Vimeo\", \"url\": \"https://vimeo.com/1\", \"title\": \"Elsewhere\"},\n"
            "                {\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"c3\", \"url\": \"https://www.youtube.com/watch?v=c3\", \"title\": \"Three\"},\n"
            "                \"not an entry\",\n"
            "                {\"_type\": \"url\", \"url\": \"https://www.youtube.com/watch?v=d4\", \"title\": \"Four\"}]}";
        QTest::newRow("four videos among others")
            << four
            << QStringList{"https://www.youtube.com/watch?v=a1", "http://www.youtube.com/watch?v=b2",
                           "https://www.youtube.com/watch?v=c3", "https://www.youtube.com/watch?v=d4"}
            << QStringList{"One", "Two", "Three", "Four"} << false;
        // Shapes of yt-dlp's listings of YouTube Music and of Shorts.
        QTest::newRow("music and shorts entries by their id")
            << QByteArray("{\"entries\": ["
                          "{\"ie_key\": \"Youtube\", \"id\": \"mU5ic_id-01\", \"url\": \"https://music.youtube.com/watch?v=mU5ic_id-01\", \"title\": \"Song\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"sh0rt5id_02\", \"url\": \"https://www.youtube.com/shorts/sh0rt5id_02\", \"title\": \"Short\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"x/../y\", \"url\": \"https://www.youtube.com/shorts/x\", \"title\": \"No id\"},"
                          "{\"id\": \"vim01\", \"url\": \"https://vimeo.com/vim01\", \"title\": \"Elsewhere\"}]}")
            << QStringList{"https://www.youtube.com/watch?v=mU5ic_id-01", "http://www.youtube.com/watch?v=sh0rt5id_02"}
            << QStringList{"Song", "Short"} << false;
        QTest::newRow("private and deleted videos left out")
            << QByteArray("{\"entries\": ["
                          "{\"ie_key\": \"Youtube\", \"id\": \"a1\", \"url\": \"https://www.youtube.com/watch?v=a1\", \"title\": \"[Private video]\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"b2\", \"url\": \"https://www.youtube.com/watch?v=b2\", \"title\": \"Kept\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"c3\", \"url\": \"https://www.youtube.com/watch?v=c3\", \"title\": \"[Deleted video]\"},"
                          "{\"ie_key\": \"Youtube\", \"id\": \"d4\", \"url\": \"https://www.youtube.com/watch?v=d4\", \"title\": \"Members\", \"availability\": \"subscriber_only\"}]}")
            << QStringList{"https://www.youtube.com/watch?v=b2"} << QStringList{"Kept"} << false;
        QTest::newRow("an empty playlist") << QByteArray("{\"_type\": \"playlist\", \"entries\": []}") << QStringList()
                                           << QStringList() << false;
        QTest::newRow("a single video's description") << QByteArray("{\"id\": \"a1\", \"url\": \"https://x/y\"}")
                                                      << QStringList() << QStringList() << true;
        QTest::newRow("not JSON") << QByteArray("ERROR: no playlist") << QStringList() << QStringList() << true;
    }
    void playlistEntries()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, links);
        QFETCH(QStringList, titles);
        QFETCH(bool, refused);
        PlaylistDescription playlist;
        QCOMPARE(ReadPlaylistDescription(json, playlist).IsEmpty(), !refused);
        QStringList readLinks, readTitles;
        for (const PlaylistEntry &entry : playlist.entries) {
            readLinks << entry.link;
            readTitles << entry.title;
        }
        QCOMPARE(readLinks, links);
        QCOMPARE(readTitles, titles);
        QCOMPARE(playlist.unavailable, QByteArray(QTest::currentDataTag()).startsWith("private") ? 3 : 0);
    }

    void playlistLimit()
    {
        QByteArray json = "{\"entries\": [";
        for (qsizetype i = 0; i < PlaylistEntryLimit + 10; ++i)
            json += (i ? "," : "") + QByteArray("{\"url\": \"https://www.youtube.com/watch?v=v") + QByteArray::number(i)
                + "\"}";
        json += "]}";
        PlaylistDescription playlist;
        QVERIFY(ReadPlaylistDescription(json, playlist).IsEmpty());
        QCOMPARE(playlist.entries.size(), PlaylistEntryLimit);
    }

    // Kept and read back as it was; a video in hand comes back waiting.
    void queueKeptAndRead()
    {
        QList<QueueEntry> entries{Entry("a1", QueueState::Saved), Entry("b2", QueueState::Converting),
                                  Entry("c3", QueueState::Downloading), Entry("d4", QueueState::Waiting),
                                  Entry("e5", QueueState::Failed), Entry("f6", QueueState::Stopped)};
        entries[0].title = QStringLiteral("One \"quoted\" \u2014 title");
        entries[0].result = QStringLiteral("/music/One.mp3");
        entries[4].reason = QStringLiteral("Error: Private video");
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
        testsupport::WriteWholeFile(path, "{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": [\n"
            "            {\"link\": \"https://www.youtube.com/watch?v=a1\", \"profile\": 99, \"volume\": -2, \"state\": \"exploded\"},\n"
            "            {\"link\": \"file:///etc/passwd\"},\n"
            "            {\"link\": \"https://www.youtube.com/watch?v=b2\", \"profile\": \"37\", \"title\": 7}]}");
        const LoadedQueue loaded = LoadQueue(path);
        QCOMPARE(loaded.entries.size(), 2);
        QCOMPARE(loaded.entries[0].profileIndex, DefaultProfileIndex);
        QCOMPARE(loaded.entries[0].volumeIndex, 0);
        QCOMPARE(loaded.entries[0].state, QueueState::Waiting);
        QCOMPARE(loaded.entries[1].link, QStringLiteral("https://www.youtube.com/watch?v=b2"));
        QCOMPARE(loaded.entries[1].title, QString());
    }

    // A file that is not our queue is set aside, never read again nor lost.
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << QByteArray("{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": [{\"li");
        QTest::newRow("not JSON") << QByteArray("\x00\xFF garbage", 11);
        QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1, \"entries\": []}");
        QTest::newRow("a newer version") << QByteArray("{\"format\": \"quarrivale-queue\", \"version\": 2, \"entries\": []}");
        QTest::newRow("entries not a list") << QByteArray("{\"format\": \"quarrivale-queue\", \"version\": 1, \"entries\": {}}");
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
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QString reason = SaveQueue({}, path);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(LoadQueue(path).entries.size(), 1);
#endif
    }
};

QUARRIVALE_CORE_TEST_MAIN(QueueTest)
#include "tst_queue.moc"
