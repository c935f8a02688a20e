#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "TestHttpServer.h"

#include "core/HttpDownload.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/StreamAddress.h"
#include "core/UpdateCheck.h"
#include "core/YoutubeDlChoice.h"
#include "core/YoutubeDlKeeper.h"
#include "core/YoutubeDlRelease.h"
#include "core/YoutubeDlUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using testsupport::TestHttpServer;

namespace {

const QString Tag = QStringLiteral("2026.12.01");

// A yt-dlp that tells its version and describes a video; it carries its
// steps, so a downloaded copy behaves as the released one.
QByteArray FakeYtDlp(const QString &version)
{
    return testsupport::FakeProgram()
        .WhenFirstArgument(QStringLiteral("--version"))
        .Out(version + u'\n')
        .Exit(0)
        .End()
        .Out(QStringLiteral("{\"url\": \"http://127.0.0.1:1/clip\", \"title\": \"From %1\"}\n").arg(version))
        .Bytes();
}

// Another release's asset of the same sums file.
QString OtherAssetName()
{
    return YoutubeDlAssetName() == QLatin1String("yt-dlp") ? QStringLiteral("yt-dlp.exe") : QStringLiteral("yt-dlp");
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void InstallOurs(const QByteArray &program)
{
    QDir().mkpath(OwnYoutubeDlFolder());
    QFile::remove(OwnYoutubeDlProgram());
    testsupport::WriteWholeFile(OwnYoutubeDlProgram(), program);
    QFile::setPermissions(OwnYoutubeDlProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class YoutubeDlUpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    testsupport::RecordedProgress progress;
    const QByteArray released = FakeYtDlp(Tag);

    QString Releases() const { return server->Url(QStringLiteral("/releases")); }

    // The release host: "latest" leads to the tag, whose sums and program are there.
    void ServeRelease(const QString &tag, const QByteArray &sums, const TestHttpServer::Response &program)
    {
        TestHttpServer::Response latest;
        latest.status = 302;
        latest.extraHeaders = {"Location: /releases/tag/" + tag.toUtf8()};
        server->Route(QStringLiteral("/releases/latest"), latest);
        TestHttpServer::Response sumsFile;
        sumsFile.body = sums;
        server->Route(QStringLiteral("/releases/download/%1/SHA2-256SUMS").arg(tag), sumsFile);
        server->Route(QStringLiteral("/releases/download/%1/%2").arg(tag, YoutubeDlAssetName()), program);
    }

    QByteArray SumsFor(const QByteArray &program) const
    {
        return Sha256("other") + "  " + OtherAssetName().toUtf8() + '\n' + Sha256(program) + "  " + YoutubeDlAssetName().toUtf8()
            + '\n' + Sha256("x") + "  yt-dlp_linux\n";
    }

    YoutubeDlUpdateOutcome Update(const QString &versionInUse, QString *text = nullptr)
    {
        YoutubeDlUpdate update(progress);
        QSignalSpy finished(&update, &YoutubeDlUpdate::Finished);
        update.Start(Releases(), versionInUse);
        if (!finished.wait(20000))
            qFatal("the update never ended");
        if (text)
            *text = update.Text();
        return finished.at(0).at(0).value<YoutubeDlUpdateOutcome>();
    }

    // Nothing but ours is in our folder: no file of a try is left.
    static QStringList FilesInOurFolder()
    {
        return QDir(OwnYoutubeDlFolder()).entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase() { RetryPauseUnitMs() = 20; }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        qunsetenv("http_proxy");
        QDir(OwnYoutubeDlFolder()).removeRecursively();
        progress = testsupport::RecordedProgress();
    }

    void cleanup() { server.reset(); }

    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("older");
        QTest::newRow("a day before") << "2026.11.30" << "2026.12.01" << true;
        QTest::newRow("the same") << "2026.12.01" << "2026.12.01" << false;
        QTest::newRow("the day's second release") << "2026.12.01" << "2026.12.01.1" << true;
        QTest::newRow("one digit month, as Python prints it") << "2026.9.5" << "2026.10.01" << true;
        QTest::newRow("newer than the release") << "2027.01.02" << "2026.12.01" << false;
        QTest::newRow("unknown in use") << "" << "2026.12.01" << true;
        QTest::newRow("not a date version") << "2026.12.01" << "latest" << false;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, older);
        QCOMPARE(IsOlderVersion(a, b), older);
    }

    void releaseAnswers()
    {
        QCOMPARE(TagFromLatestLocation(QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/tag/2026.12.01")), Tag);
        QCOMPARE(TagFromLatestLocation(QStringLiteral("/releases/tag/2026.12.01.1/")), QStringLiteral("2026.12.01.1"));
        QCOMPARE(TagFromLatestLocation(QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases")), QString());
        QCOMPARE(TagFromLatestLocation(QStringLiteral("/releases/tag/..%2F..")), QString());
        const QByteArray sum = Sha256("p");
        QCOMPARE(SumForAsset(sum + "  yt-dlp_macos\n" + sum.toUpper() + " *yt-dlp\r\n", QStringLiteral("yt-dlp")), sum);
        QCOMPARE(SumForAsset(sum + "  yt-dlp.exe\n", QStringLiteral("yt-dlp")), QByteArray());
        QCOMPARE(SumForAsset("abc  yt-dlp\n", QStringLiteral("yt-dlp")), QByteArray());
    }

    // A newer release replaces ours, runnable; its sum is checked first.
    void newerReleaseReplacesOurs()
    {
        InstallOurs(FakeYtDlp(QStringLiteral("2026.01.01")));
        TestHttpServer::Response program;
        program.body = released;
        ServeRelease(Tag, SumsFor(released), program);
        QString text;
        QCOMPARE(Update(QStringLiteral("2026.01.01"), &text), YoutubeDlUpdateOutcome::Updated);
        QCOMPARE(text, Tag);
        QCOMPARE(testsupport::ReadWholeFile(OwnYoutubeDlProgram()), released);
        QVERIFY(QFileInfo(OwnYoutubeDlProgram()).isExecutable());
        QCOMPARE(FilesInOurFolder(), QStringList{YoutubeDlAssetName()});
        QCOMPARE(YoutubeDlToRun(), OwnYoutubeDlProgram());
        QCOMPARE(KnownYoutubeDlVersion(OwnYoutubeDlProgram()), Tag);
        QProcess run;
        run.start(OwnYoutubeDlProgram(), {QStringLiteral("--version")});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.readAllStandardOutput(), Tag.toUtf8() + '\n');
        QCOMPARE(progress.position, progress.maximum);
    }

    // A busy host that asks for an hour's pause holds the update only
    // briefly: the pause is cut short (an hour of pauses would outlast the
    // wait for the update's end).
    void busyHostHoldsTheUpdateBriefly()
    {
        TestHttpServer::Response program;
        program.body = released;
        program.firstStatuses = {429, 429};
        program.firstHeaders = {"Retry-After: 3600"};
        ServeRelease(Tag, SumsFor(released), program);
        QCOMPARE(Update(QStringLiteral("2026.01.01")), YoutubeDlUpdateOutcome::Updated);
        QCOMPARE(server->RequestsFor(QStringLiteral("/releases/download/%1/%2").arg(Tag, YoutubeDlAssetName())).size(), 3);
    }

    // The same tag, or an older one, changes nothing and fetches nothing.
    void sameReleaseDoesNothing()
    {
        const QByteArray ours = FakeYtDlp(Tag);
        InstallOurs(ours);
        TestHttpServer::Response program;
        program.body = released;
        ServeRelease(Tag, SumsFor(released), program);
        QString text;
        QCOMPARE(Update(Tag, &text), YoutubeDlUpdateOutcome::UpToDate);
        QCOMPARE(text, Tag);
        QCOMPARE(server->Requests().size(), 1);
        QCOMPARE(testsupport::ReadWholeFile(OwnYoutubeDlProgram()), ours);
    }

    // Every way the fetch can fail leaves the previous program as it was,
    // says why, and leaves no file of the try.
    void failureKeepsThePrevious_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong sum") << "wrong-sum" << "The downloaded yt-dlp 2026.12.01 does not match its SHA-256 sum.";
        QTest::newRow("cut every time") << "cut" << "yt-dlp 2026.12.01 could not be downloaded (the connection failed).";
        QTest::newRow("program missing") << "404" << "yt-dlp 2026.12.01 could not be downloaded (HTTP 404).";
        QTest::newRow("no sum for it") << "no-sum" << "The SHA-256 sums of yt-dlp 2026.12.01 name no ASSET.";
        QTest::newRow("no release page") << "no-latest" << "The release page RELEASES names no latest version (HTTP 404).";
    }
    void failureKeepsThePrevious()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        const QByteArray previous = FakeYtDlp(QStringLiteral("2026.01.01"));
        InstallOurs(previous);
        TestHttpServer::Response program;
        program.body = released;
        QByteArray sums = SumsFor(released);
        if (failure == QLatin1String("wrong-sum"))
            sums = SumsFor(released + "tampered");
        if (failure == QLatin1String("cut"))
            program.cutAfterBytes = released.size() / 2;
        if (failure == QLatin1String("404"))
            program.status = 404;
        if (failure == QLatin1String("no-sum"))
            sums = Sha256("x") + "  " + OtherAssetName().toUtf8() + '\n';
        ServeRelease(Tag, sums, program);
        if (failure == QLatin1String("no-latest"))
            server->Route(QStringLiteral("/releases/latest"), TestHttpServer::Response{.status = 404});
        QString text;
        QCOMPARE(Update(QStringLiteral("2026.01.01"), &text), YoutubeDlUpdateOutcome::Failed);
        QCOMPARE(text, QString(reason).replace(QStringLiteral("RELEASES"), Releases()).replace(QStringLiteral("ASSET"), YoutubeDlAssetName()));
        QCOMPARE(testsupport::ReadWholeFile(OwnYoutubeDlProgram()), previous);
        QCOMPARE(FilesInOurFolder(), QStringList{YoutubeDlAssetName()});
    }

    // Ours first, else the first yt-dlp on the PATH, else the application
    // folder's youtube-dl; a job runs ours when it is there.
    void choiceOfTheProgram()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        const QString onPath = bin.filePath(YoutubeDlAssetName());
        testsupport::WriteWholeFile(onPath, FakeYtDlp(QStringLiteral("2025.01.01")));
        QFile::setPermissions(onPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(bin.path())));
        QCOMPARE(QFileInfo(YoutubeDlInUse()), QFileInfo(onPath));
        QCOMPARE(YoutubeDlToRun(), YoutubeDlProgram());
        QFile::remove(onPath);
        QCOMPARE(YoutubeDlInUse(), YoutubeDlProgram());
        InstallOurs(FakeYtDlp(Tag));
        QCOMPARE(YoutubeDlInUse(), OwnYoutubeDlProgram());
        QCOMPARE(YoutubeDlToRun(), OwnYoutubeDlProgram());
        qputenv("PATH", path);
#ifdef Q_OS_WIN
        QSKIP("Windows runs any .exe file: no permission makes ours not runnable");
#endif
        // Not runnable: not ours to run.
        QFile::setPermissions(OwnYoutubeDlProgram(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(YoutubeDlToRun(), YoutubeDlProgram());
    }

    // The version of a program is asked once per run.
    void versionIsReadOnce()
    {
        QTemporaryDir bin;
        const QString counter = bin.filePath(QStringLiteral("asked"));
        const QString program = testsupport::FakeProgram()
                                    .Append(counter, QStringLiteral("x\n"))
                                    .Out(QStringLiteral("2026.11.02\n"))
                                    .InstallAs(bin.filePath(QStringLiteral("yt-dlp")));
        QStringList versions;
        for (int i = 0; i < 2; ++i) {
            QSignalSpy told(this, &YoutubeDlUpdateTest::Told);
            ReadYoutubeDlVersion(program, this, [this, &versions](const QString &version) {
                versions << version;
                emit Told();
            });
            QVERIFY(told.wait(10000));
        }
        QCOMPARE(versions, (QStringList{QStringLiteral("2026.11.02"), QStringLiteral("2026.11.02")}));
        QCOMPARE(testsupport::ReadWholeFile(counter), QByteArray("x\n"));
    }

    // Daily: at most once a day, told only when it failed twice in a row.
    void dailyRule()
    {
        SettingsStore store;
        store.WriteString(StoredNames::YoutubeDlReleases, Releases());
        QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        UpdateCheckTimings().now = [&now] { return now; };
        server->Route(QStringLiteral("/releases/latest"), TestHttpServer::Response{.status = 404});
        YoutubeDlKeeper keeper(store);
        QSignalSpy finished(&keeper, &YoutubeDlKeeper::Finished);
        QSignalSpy told(&keeper, &YoutubeDlKeeper::FailedTwiceInARow);
        const auto day = [&](int hoursLater, bool runs) {
            now = now.addSecs(hoursLater * 3600);
            const qsizetype before = finished.size();
            keeper.UpdateIfDue();
            if (runs)
                QVERIFY(finished.wait(10000));
            else
                QVERIFY(!keeper.Running());
            QCOMPARE(finished.size(), before + (runs ? 1 : 0));
        };
        day(0, true);
        QCOMPARE(told.size(), 0);
        day(5, false);     // the same day
        day(20, true);     // a day later: the second failure in a row is told
        QCOMPARE(told.size(), 1);
        QVERIFY(told.at(0).at(0).toString().contains(QStringLiteral("HTTP 404")));
        day(25, true);     // the third is not told again
        QCOMPARE(told.size(), 1);
        // A success starts the count again.
        TestHttpServer::Response program;
        program.body = released;
        ServeRelease(Tag, SumsFor(released), program);
        day(25, true);
        QCOMPARE(finished.last().at(0).value<YoutubeDlUpdateOutcome>(), YoutubeDlUpdateOutcome::Updated);
        QCOMPARE(store.ReadInteger(StoredNames::YoutubeDlUpdateFailures), 0);
        QCOMPARE(server->RequestsFor(QStringLiteral("/releases/latest")).size(), 4);
        UpdateCheckTimings().now = [] { return QDateTime::currentDateTime(); };
    }

signals:
    void Told();
};

QUARRIVALE_CORE_TEST_MAIN(YoutubeDlUpdateTest)
#include "tst_youtube_dl_update.moc"
