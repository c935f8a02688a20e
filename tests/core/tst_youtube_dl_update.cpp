/*
 * Checks how the program fetches, verifies, replaces, chooses and runs youtube-dl, against a local
 * HTTP server that plays the release host. Before each test row a new server is started and our
 * own program folder is emptied, so a row installs what it needs, serves a release signed with a
 * generated key, and runs the update to its end through the event loop. What the host saw, what
 * was told and which files remain are then compared with the row's columns. Process-wide settings
 * such as the accepted key, the clock, the time limits and PATH are swapped for test values; those
 * that tests change for themselves are put back through scope guards, so a failed check that
 * returns early leaves no trace for the next test. The same class also covers OpenPGP signature
 * checks, the JavaScript runtime choice and the rules for how often an update may run.
 */
#include "core/base/OpenPgp.h"
#include "core/base/Paths.h"
#include "core/net/StreamTransfer.h"
#include "core/settings/SettingsStore.h"
#include "core/update/UpdateCheck.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlKeeper.h"
#include "core/youtubedl/YoutubeDlReasons.h"
#include "core/youtubedl/YoutubeDlRelease.h"
#include "core/youtubedl/YoutubeDlRun.h"
#include "core/youtubedl/YoutubeDlSigningKey.h"
#include "core/youtubedl/YoutubeDlUpdate.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "OpenPgpTestKey.h"
#include "SignedReleaseHost.h"
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestHttpServer;

// Lets the enum travel in a QVariant, which the signatures test needs for its data column and for
// QFETCH.
Q_DECLARE_METATYPE(SignatureCheck)

namespace {

// The release that the fake host calls the latest. The data rows spell the same version out in
// their expected texts, so a change here must be made there too.
const QString Tag = QStringLiteral("2026.12.01");

// A yt-dlp that tells its version and describes a video; it carries its
// steps, so a downloaded copy behaves as the released one.
QByteArray FakeYtDlp(const QString &version, const QString &title = {})
{
    // With --version as first argument the program prints the version and stops at Exit; with
    // anything else it falls through to the JSON line. The title ends up in the program's bytes,
    // so two programs of one version can still be told apart.
    return testsupport::FakeProgram()
        .WhenFirstArgument(QStringLiteral("--version"))
        .Out(version + u'\n')
        .Exit(0)
        .End()
        .Out(QStringLiteral("{\"url\": \"http://127.0.0.1:1/clip\", \"title\": \"%1\"}\n")
                 .arg(title.isEmpty() ? QStringLiteral("From ") + version : title))
        .Bytes();
}

// Another release's asset of the same sums file.
QString OtherAssetName()
{
    // Picks whichever name this platform does not use, so a sums file can list a program that must
    // not be taken for ours.
    return YoutubeDlAssetName() == QLatin1String("yt-dlp.exe") ? QStringLiteral("yt-dlp_linux")
                                                               : QStringLiteral("yt-dlp.exe");
}

// Our program's own name, whatever the release calls it.
QString OurFileName()
{
    return QFileInfo(OwnYoutubeDlProgram()).fileName();
}

// Lowercase hex, 64 digits, the form in which a sums file gives a digest.
QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Puts a program where the application keeps its own copy, creating the folder first because init
// removes it. The execute permission matters: without it YoutubeDlToRun passes over ours outside
// Windows.
void InstallOurs(const QByteArray &program)
{
    QDir().mkpath(OwnYoutubeDlFolder());
    QFile::remove(OwnYoutubeDlProgram());
    testsupport::WriteWholeFile(OwnYoutubeDlProgram(), program);
    QFile::setPermissions(OwnYoutubeDlProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus _data. init and cleanup run around each row, not just around each test, so rows share
// nothing but the two keys, the released program and process-wide settings.
class YoutubeDlUpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // Handed to the updates that a test starts itself, and reset in init so that one row's
    // position does not pass for another's.
    testsupport::RecordedProgress progress;
    // The release key of these tests' releases, and another one.
    const testsupport::OpenPgpTestKey releaseKey;
    // Makes signatures that are well formed but come from a key the program was not told to
    // accept.
    const testsupport::OpenPgpTestKey otherKey;
    // The usual healthy download: a program that tells the same version as the tag it is released
    // under.
    const QByteArray released = FakeYtDlp(Tag);

    // The server is made anew for each row, so this address must be asked for after init and not
    // kept from one row to the next.
    QString Releases() const { return server->Url(QStringLiteral("/releases")); }

    // The release host, signed with this tests' release key.
    void ServeRelease(const QString &tag, const QByteArray &sums, const TestHttpServer::Response &program)
    {
        // Tests that need a flaw call this first and then route a single path again, counting on
        // the later route to take the place of the earlier one.
        testsupport::ServeSignedRelease(*server, releaseKey, tag, sums, program);
    }

    // Our asset stands between two others with different sums, so a lookup that took the first or
    // last line, or matched just the start "yt-dlp", would return a wrong sum and fail the update.
    QByteArray SumsFor(const QByteArray &program) const
    {
        return testsupport::SumLine("other", OtherAssetName()) + testsupport::SumLine(program, YoutubeDlAssetName())
            + testsupport::SumLine("x", QStringLiteral("yt-dlp"));
    }

    // Runs one update to its end and returns its outcome; without an address it uses this row's
    // server. The wait counts signals that arrive while it runs, so the update has to report its
    // end from the event loop and not from within Start. A timeout ends the whole run through
    // qFatal, because QVERIFY returns nothing and cannot be used in a function with a result.
    FetchedProgramOutcome Update(const QString &versionInUse, QString *text = nullptr, const QString &releases = {})
    {
        YoutubeDlUpdate update(progress);
        QSignalSpy finished(&update, &YoutubeDlUpdate::Finished);
        update.Start(releases.isEmpty() ? Releases() : releases, versionInUse);
        if (!finished.wait(20000))
            qFatal("the update never ended");
        // Read after the end, when the text describes the result and no longer a step under way.
        if (text)
            *text = update.Text().InEnglish();
        return finished.at(0).at(0).value<FetchedProgramOutcome>();
    }

private slots:
    // Both calls return references to process-wide values. The short pause unit keeps the retries
    // of the busy and cut rows within their waits, and the test key makes the program accept what
    // the fake host signs. Tests of the real key read YtDlpReleaseKey directly and are not
    // affected.
    void initTestCase()
    {
        RetryPauseUnitMs() = 20;
        AcceptedYoutubeDlSigningKey() = releaseKey.PublicKey();
    }

    // A new server starts with no routes and an empty request list, which the tests that count
    // requests rely on. A proxy from the environment would draw the local requests away from it,
    // and a program left by the row before would change which one is in use.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        qunsetenv("http_proxy");
        QDir(OwnYoutubeDlFolder()).removeRecursively();
        progress = testsupport::RecordedProgress();
    }

    void cleanup() { server.reset(); }

    // Column a is the version in use and b the released one; true means that the release should be
    // fetched.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("older");
        QTest::newRow("a day before") << "2026.11.30"
                                      << "2026.12.01" << true;
        QTest::newRow("the same") << "2026.12.01"
                                  << "2026.12.01" << false;
        QTest::newRow("the day's second release") << "2026.12.01"
                                                  << "2026.12.01.1" << true;
        // Parts compare as numbers: as text "9" would sort after "10" and September would look
        // newer than October.
        QTest::newRow("one digit month, as Python prints it") << "2026.9.5"
                                                              << "2026.10.01" << true;
        QTest::newRow("newer than the release") << "2027.01.02"
                                                << "2026.12.01" << false;
        // With no version known, the release counts as newer, so a missing or silent program can
        // be replaced.
        QTest::newRow("unknown in use") << ""
                                        << "2026.12.01" << true;
        // A name that is no date can't be ordered, and the answer is then false: nothing is
        // replaced on the strength of it.
        QTest::newRow("not a date version") << "2026.12.01"
                                            << "latest" << false;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, older);
        QCOMPARE(IsOlderVersion(a, b), older);
    }

    // Covers the two answers of the release host that are read as text: the redirect that names
    // the latest version, and the sums file.
    void releaseAnswers()
    {
        QCOMPARE(TagFromLatestLocation(QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/tag/2026.12.01")),
                 Tag);
        // A relative address, a fourth version part and a slash at the end are all accepted; the
        // slash does not become part of the tag.
        QCOMPARE(TagFromLatestLocation(QStringLiteral("/releases/tag/2026.12.01.1/")), QStringLiteral("2026.12.01.1"));
        QCOMPARE(TagFromLatestLocation(QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases")), QString());
        // What follows /tag/ must look like a version. Encoded path steps give an empty tag, so
        // they can't end up in a download path.
        QCOMPARE(TagFromLatestLocation(QStringLiteral("/releases/tag/..%2F..")), QString());
        const QByteArray sum = Sha256("p");
        // The digest is returned in lowercase even when the file has it in uppercase, so it
        // compares equal to one we compute. The star that marks binary mode and a Windows line end
        // are not part of the name.
        QCOMPARE(SumForAsset(sum + "  yt-dlp_macos\n" + sum.toUpper() + " *yt-dlp\r\n", QStringLiteral("yt-dlp")), sum);
        // Names must match in full: "yt-dlp" is not found in a line for "yt-dlp.exe".
        QCOMPARE(SumForAsset(sum + "  yt-dlp.exe\n", QStringLiteral("yt-dlp")), QByteArray());
        // Three digits are no SHA-256 sum, so the line counts as if the asset were not listed.
        QCOMPARE(SumForAsset("abc  yt-dlp\n", QStringLiteral("yt-dlp")), QByteArray());
    }

    // yt-dlp's own signed sums of a real release: the key the program
    // carries accepts them and refuses any changed byte; they name the
    // programs that run without Python on Linux.
    void realReleaseSums()
    {
        // The environment variable must point to the source tree, since the stored release files
        // are read from there.
        const QString folder =
            qEnvironmentVariable("QUARRIVALE_SOURCE_DIR") + QStringLiteral("/tests/data/yt-dlp-2026.10.26/");
        const QByteArray sums = testsupport::ReadWholeFile(folder + QStringLiteral("SHA2-256SUMS"));
        const QByteArray signature = testsupport::ReadWholeFile(folder + QStringLiteral("SHA2-256SUMS.sig"));
        // Checked first because the loop below indexes the first, middle and last byte, which an
        // empty array does not have.
        QVERIFY(!sums.isEmpty() && !signature.isEmpty());
        const std::optional<OpenPgpKey> key = ReadOpenPgpKey(YtDlpReleaseKey);
        QVERIFY(key);
        QCOMPARE(CheckDetachedSignature(sums, signature, *key), SignatureCheck::Valid);
        // Flips the lowest bit of one byte at the start, in the middle and at the end, each time
        // on a fresh copy, so that a check that covered just a part of the data would be noticed.
        // The offset is printed when a changed file passes.
        for (const qsizetype at : {qsizetype(0), sums.size() / 2, sums.size() - 1}) {
            QByteArray changed = sums;
            changed[at] = char(changed[at] ^ 0x01);
            QVERIFY2(CheckDetachedSignature(changed, signature, *key) != SignatureCheck::Valid,
                     qPrintable(QString::number(at)));
        }
        // These two values belong to the stored release; whoever replaces its files has to replace
        // them as well.
        QCOMPARE(SumForAsset(sums, QStringLiteral("yt-dlp_linux")),
                 QByteArray("767ba9dce7052aa196f8b12652f433d76de128ba168966fa84b6394d5e6c6795"));
        QCOMPARE(SumForAsset(sums, QStringLiteral("yt-dlp_linux_aarch64")),
                 QByteArray("e87e9533e89fe5889abaa21f5114dfe7756d6aa6219b83551add04d48b18e483"));
        // The asset name this build asks for must occur in a real sums file, or each update on
        // this platform would end with "name no ...".
        QVERIFY(!SumForAsset(sums, YoutubeDlAssetName()).isEmpty());
    }

    // Each way the update ends well: a newer release replaces ours,
    // runnable, its sum checked first, with the version the program tells
    // (not the tag, which is not among what is signed); a busy host that asks
    // for an hour's pause holds it only briefly (an hour of pauses would
    // outlast the wait for the update's end); the same tag changes nothing
    // and fetches nothing more than where the latest is.
    void successReplacesOrKeepsOurs_data()
    {
        // tells is what the downloaded program prints for --version, busyAnswers how many refusals
        // come before it is served. A plain update makes 4 requests: the latest release, the sums,
        // their signature and the program. With 2 refusals the program is asked for 3 times, which
        // makes 6 in all.
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("tells");
        QTest::addColumn<int>("busyAnswers");
        QTest::addColumn<FetchedProgramOutcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("programRequests");
        QTest::addColumn<int>("requests");
        QTest::newRow("a newer release replaces ours")
            << "2026.01.01"
            << "2026.12.01" << 0 << FetchedProgramOutcome::Updated << "2026.12.01" << 1 << 4;
        QTest::newRow("the version the program tells, not the tag")
            << "2026.01.01"
            << "2026.11.30" << 0 << FetchedProgramOutcome::Updated << "2026.11.30" << 1 << 4;
        QTest::newRow("a busy host holds it briefly")
            << "2026.01.01"
            << "2026.12.01" << 2 << FetchedProgramOutcome::Updated << "2026.12.01" << 3 << 6;
        // The tag alone settles this row, so the single request is the one for the latest release.
        QTest::newRow("the same release does nothing")
            << "2026.12.01"
            << "2026.12.01" << 0 << FetchedProgramOutcome::UpToDate << "2026.12.01" << 0 << 1;
    }
    void successReplacesOrKeepsOurs()
    {
        QFETCH(QString, inUse);
        QFETCH(QString, tells);
        QFETCH(int, busyAnswers);
        QFETCH(FetchedProgramOutcome, outcome);
        QFETCH(QString, text);
        QFETCH(int, programRequests);
        QFETCH(int, requests);
        // Ours tells the version in use, and is told apart from the release
        // by its bytes even where the versions are the same.
        const QByteArray ours = FakeYtDlp(inUse, QStringLiteral("Ours"));
        InstallOurs(ours);
        const QByteArray program = FakeYtDlp(tells);
        TestHttpServer::Response served;
        served.body = program;
        // Two busy answers make the list {429, 429}; the request after them gets the program.
        // Obeying the 3600 seconds of Retry-After would run far past the 20 seconds that Update
        // waits.
        served.firstStatuses = QList<int>(busyAnswers, 429);
        served.firstHeaders = {"Retry-After: 3600"};
        ServeRelease(Tag, SumsFor(program), served);
        QString told;
        QCOMPARE(Update(inUse, &told), outcome);
        QCOMPARE(told, text);
        QCOMPARE(server->RequestsFor(QStringLiteral("/releases/download/%1/%2").arg(Tag, YoutubeDlAssetName())).size(),
                 programRequests);
        QCOMPARE(server->Requests().size(), requests);
        // The folder holds the program and nothing else, so no partial download or set-aside old
        // copy stays behind.
        QCOMPARE(testsupport::FilesIn(OwnYoutubeDlFolder()), QStringList{OurFileName()});
        QVERIFY(QFileInfo(OwnYoutubeDlProgram()).isExecutable());
        QCOMPARE(YoutubeDlToRun(), OwnYoutubeDlProgram());
        // A version remembered for the old file would show up here: the first row would give
        // 2026.01.01 instead of 2026.12.01.
        QCOMPARE(KnownYoutubeDlVersion(OwnYoutubeDlProgram()), text);
        const bool replaced = outcome == FetchedProgramOutcome::Updated;
        // In the last row both programs tell 2026.12.01 and differ only in their title, so the
        // bytes alone can prove that ours was left in place.
        QCOMPARE(testsupport::ReadWholeFile(OwnYoutubeDlProgram()), replaced ? program : ours);
        // Started for real, since an execute permission does not yet prove that the file in place
        // is whole and can run.
        QProcess run;
        run.start(OwnYoutubeDlProgram(), {QStringLiteral("--version")});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.readAllStandardOutput(), text.toUtf8() + '\n');
        // Skipped when nothing was replaced: no program is downloaded then, so there is no
        // progress to complete.
        if (replaced)
            QCOMPARE(progress.position, progress.maximum);
    }

    // Every way the fetch can fail leaves the previous program as it was,
    // says why, and leaves no file of the try.
    void failureKeepsThePrevious_data()
    {
        // The first column picks the flaw, the second is the full text told to the user. RELEASES
        // and ASSET are filled in by the test, because the server's address and the platform's
        // asset name are not known here.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong sum") << "wrong-sum"
                                   << "The downloaded yt-dlp 2026.12.01 does not match its SHA-256 sum.";
        QTest::newRow("cut every time") << "cut"
                                        << "yt-dlp 2026.12.01 could not be downloaded (the connection failed).";
        QTest::newRow("program missing") << "404"
                                         << "yt-dlp 2026.12.01 could not be downloaded (HTTP 404).";
        QTest::newRow("no sum for it") << "no-sum"
                                       << "The SHA-256 sums of yt-dlp 2026.12.01 name no ASSET.";
        QTest::newRow("no release page") << "no-latest"
                                         << "The release page RELEASES names no latest version (HTTP 404).";
        // One text serves all four signature rows: the user learns that the update is not signed
        // by the release key, whichever way the signature fell short.
        const QString unsigned_ = QStringLiteral("The update of youtube-dl is not signed by yt-dlp's release key");
        QTest::newRow("signed by another key") << "other-key" << unsigned_;
        QTest::newRow("signature of other sums") << "other-sums" << unsigned_;
        QTest::newRow("signature damaged") << "damaged" << unsigned_;
        QTest::newRow("no signature") << "no-signature" << unsigned_;
        // The tag still says 2026.12.01. The version the program itself tells, 2025.06.01, is
        // compared with the one in use, so a newer tag can't bring in an older program.
        QTest::newRow("says an older version than ours") << "older"
                                                         << "The downloaded yt-dlp says it is version 2025.06.01, "
                                                            "older than the 2026.01.01 in use; the one in use stays.";
        QTest::newRow("does not start") << "no-program"
                                        << "The downloaded yt-dlp 2026.12.01 does not start on this computer; "
                                           "the one in use stays.";
        QTest::newRow("says nothing in time") << "silent"
                                              << "The downloaded yt-dlp 2026.12.01 does not start on this computer; "
                                                 "the one in use stays.";
        // Names under .invalid never resolve, so this exact text can appear only when the address
        // is refused before a connection is tried.
        QTest::newRow("plain http host") << "http"
                                         << "The release host http://example.invalid/releases is not an https "
                                            "address; nothing is fetched from it.";
    }
    // Starts from a healthy signed release and breaks the one thing that the row names, so the
    // reason told can be traced to that flaw. The order counts: the program is settled first, then
    // its sums, then the signature over those sums.
    void failureKeepsThePrevious()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        const QByteArray previous = FakeYtDlp(QStringLiteral("2026.01.01"));
        InstallOurs(previous);
        TestHttpServer::Response program;
        program.body = released;
        // Signed and whole, but not what it should be.
        if (failure == QLatin1String("older"))
            program.body = FakeYtDlp(QStringLiteral("2025.06.01"));
        // The interpreter does not exist and the bytes are no Windows program either, so the start
        // fails on both kinds of system.
        if (failure == QLatin1String("no-program"))
            program.body = QByteArray("#!/nonexistent/interpreter\nMZ not a program\n").repeated(20);
        // Answers correctly, but later than the limit set below; to the user that is the same as
        // not starting.
        if (failure == QLatin1String("silent"))
            program.body = testsupport::FakeProgram().Sleep(30).Out(Tag + u'\n').Bytes();
        // One second applies to every row, so the working fakes must tell their version within it
        // as well. The guard brings back the 60 seconds even when a check below returns early.
        FetchedVersionLimitMs() = 1000;
        const auto restoreLimit = qScopeGuard([] { FetchedVersionLimitMs() = 60000; });
        // Computed from the program chosen above, so the old, broken and silent ones pass the sum
        // check and fail at the later step they are meant for.
        QByteArray sums = SumsFor(program.body);
        // The signature below is made over these wrong sums and is therefore valid; what must stop
        // the update is the sum of the downloaded bytes.
        if (failure == QLatin1String("wrong-sum"))
            sums = SumsFor(released + "tampered");
        // The cut applies to each try, so the retries run out instead of mending the download.
        if (failure == QLatin1String("cut"))
            program.cutAfterBytes = program.body.size() / 2;
        if (failure == QLatin1String("404"))
            program.status = 404;
        // A valid, signable file that lists just another platform's program.
        if (failure == QLatin1String("no-sum"))
            sums = Sha256("x") + "  " + OtherAssetName().toUtf8() + '\n';
        ServeRelease(Tag, sums, program);
        // Routed after ServeRelease, which sets up the same path; the other way round the release
        // would be found.
        if (failure == QLatin1String("no-latest"))
            server->Route(QStringLiteral("/releases/latest"), TestHttpServer::Response{.status = 404});
        const QString signaturePath = QStringLiteral("/releases/download/%1/SHA2-256SUMS.sig").arg(Tag);
        TestHttpServer::Response signature;
        // Two ways to be wrong with a well-formed signature: the right sums signed by another key,
        // and other sums signed by the right key. The remaining rows get a good signature over the
        // sums that are served.
        signature.body = failure == QLatin1String("other-key") ? otherKey.Sign(sums)
            : failure == QLatin1String("other-sums")           ? releaseKey.Sign(SumsFor(released + "tampered"))
                                                               : releaseKey.Sign(sums);
        // The signature value comes last in the packet, so a flipped bit five bytes from the end
        // leaves the packet readable and spoils the value alone.
        if (failure == QLatin1String("damaged"))
            signature.body[signature.body.size() - 5] = char(signature.body[signature.body.size() - 5] ^ 0x40);
        if (failure == QLatin1String("no-signature"))
            signature = TestHttpServer::Response{.status = 404};
        server->Route(signaturePath, signature);
        // An empty address makes Update use this row's server.
        const QString releases =
            failure == QLatin1String("http") ? QStringLiteral("http://example.invalid/releases") : QString();
        QString text;
        QCOMPARE(Update(QStringLiteral("2026.01.01"), &text, releases), FetchedProgramOutcome::Failed);
        // The search is case-sensitive, so the words "release" and "releases" in the texts are
        // left alone and just the capitals are replaced.
        QCOMPARE(text,
                 QString(reason)
                     .replace(QStringLiteral("RELEASES"), Releases())
                     .replace(QStringLiteral("ASSET"), YoutubeDlAssetName()));
        QCOMPARE(testsupport::ReadWholeFile(OwnYoutubeDlProgram()), previous);
        QCOMPARE(testsupport::FilesIn(OwnYoutubeDlFolder()), QStringList{OurFileName()});
        // Nothing of an unchecked release is fetched.
        static const QStringList fetched{"wrong-sum", "cut", "404", "older", "no-program", "silent"};
        if (!fetched.contains(failure))
            QVERIFY(server->RequestsFor(QStringLiteral("/releases/download/%1/%2").arg(Tag, YoutubeDlAssetName()))
                        .isEmpty());
    }

    // Detached signatures as gpg makes them, of each digest, armored or not;
    // anything else is refused for what it is.
    void signatures_data()
    {
        // The three refusals mean different things: OtherKey is a readable signature by a key that
        // is not ours, Mismatch one that claims our key but does not fit the data, and Unreadable
        // is no usable signature at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SignatureCheck>("expected");
        QTest::newRow("SHA-512") << "sha512" << SignatureCheck::Valid;
        QTest::newRow("SHA-384") << "sha384" << SignatureCheck::Valid;
        QTest::newRow("SHA-256") << "sha256" << SignatureCheck::Valid;
        QTest::newRow("armored") << "armored" << SignatureCheck::Valid;
        QTest::newRow("a value that starts with a zero byte") << "short-value" << SignatureCheck::Valid;
        QTest::newRow("another key") << "other-key" << SignatureCheck::OtherKey;
        QTest::newRow("other bytes") << "other-bytes" << SignatureCheck::Mismatch;
        QTest::newRow("damaged value") << "damaged" << SignatureCheck::Mismatch;
        QTest::newRow("cut short") << "cut" << SignatureCheck::Unreadable;
        QTest::newRow("empty") << "empty" << SignatureCheck::Unreadable;
        QTest::newRow("a key, not a signature") << "key" << SignatureCheck::Unreadable;
    }
    // Each row begins with a good signature by the release key and then changes it, or the data,
    // in the one way that its kind names.
    void signatures()
    {
        QFETCH(QString, kind);
        QFETCH(SignatureCheck, expected);
        const std::optional<OpenPgpKey> key = ReadOpenPgpKey(releaseKey.PublicKey());
        QVERIFY(key);
        QCOMPARE(key->fingerprint, releaseKey.Fingerprint());
        QByteArray data = "0123abcd  yt-dlp\n";
        // The numbers are OpenPGP's hash identifiers: 8 is SHA-256, 9 SHA-384 and 10 SHA-512,
        // which the kinds without a digest of their own use.
        QByteArray signature = releaseKey.Sign(data,
                                               kind == QLatin1String("sha384")       ? 9
                                                   : kind == QLatin1String("sha256") ? 8
                                                                                     : 10);
        // One signature in 256 starts with a zero byte, which OpenPGP leaves
        // out: its packet is shorter than the others.
        const qsizetype full = std::max({signature.size(), releaseKey.Sign("a").size(), releaseKey.Sign("b").size()});
        // The full length is the largest of three signatures, since any single one might itself be
        // short. Each round signs a new text, the data with 0, 1, 2 and so on behind it, until a
        // shorter packet turns up. Data and signature are replaced together because they belong to
        // each other. At 1 in 256, some 256 rounds are needed on average, and 20000 without a hit
        // are practically ruled out.
        for (int i = 0; kind == QLatin1String("short-value") && i < 20000; ++i) {
            const QByteArray other = data + QByteArray::number(i);
            const QByteArray candidate = releaseKey.Sign(other);
            if (candidate.size() < full) {
                data = other;
                signature = candidate;
                break;
            }
        }
        // Without this the row could pass with an ordinary signature and prove nothing about the
        // short one.
        if (kind == QLatin1String("short-value"))
            QVERIFY(signature.size() < full);
        if (kind == QLatin1String("armored"))
            signature = testsupport::Armored("SIGNATURE", signature);
        // A good signature of the same data, so the key is the one thing that differs and the
        // answer is OtherKey, not Mismatch.
        if (kind == QLatin1String("other-key"))
            signature = otherKey.Sign(data);
        // One added space is enough: the signature is sound, but for other bytes than those
        // checked.
        if (kind == QLatin1String("other-bytes"))
            signature = releaseKey.Sign(data + ' ');
        if (kind == QLatin1String("damaged"))
            signature[signature.size() - 9] = char(signature[signature.size() - 9] ^ 1);
        // The packet's length now promises 20 bytes more than there are, so it is refused as
        // unreadable before any value is compared.
        if (kind == QLatin1String("cut"))
            signature.chop(20);
        if (kind == QLatin1String("empty"))
            signature.clear();
        // Proper OpenPGP data of the wrong kind must be told apart from a signature that does not
        // fit.
        if (kind == QLatin1String("key"))
            signature = releaseKey.PublicKey(false);
        QCOMPARE(CheckDetachedSignature(data, signature, *key), expected);
    }

    // The key the program carries is yt-dlp's, as yt-dlp publishes it.
    void pinnedKeyIsYtDlps()
    {
        // The key and its fingerprint are two separate constants. The fingerprint read from the
        // key is compared with the written one, so changing one without the other fails here.
        const std::optional<OpenPgpKey> key = ReadOpenPgpKey(YtDlpReleaseKey);
        QVERIFY(key);
        QCOMPARE(key->fingerprint.toHex().toUpper(), YtDlpReleaseKeyFingerprint);
        QCOMPARE(key->modulus.size(), 512); // RSA 4096
    }

    // gpg and we agree: gpg's key and signature pass our check, and gpg
    // accepts the test key's signatures as we make them.
    void gpgAgrees()
    {
        const QString gpg = QStandardPaths::findExecutable(QStringLiteral("gpg"));
        if (gpg.isEmpty())
            QSKIP("gpg makes the signatures of this check; the system has none (the Windows test run)");
        // A keyring of its own, removed at the end, so the user's keys are neither used nor
        // changed.
        QTemporaryDir home;
        // Runs gpg once and returns its exit code with what it printed. Loopback mode with an
        // empty passphrase keeps it from opening a prompt, which would hang an unattended run. The
        // input channel is closed after writing, because a command that reads its standard input,
        // such as --import, waits for the end of it.
        const auto run = [&](const QStringList &arguments, const QByteArray &input = {}) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("GNUPGHOME"), home.path());
            process.setProcessEnvironment(environment);
            process.start(
                gpg, QStringList{"--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", ""} + arguments);
            process.write(input);
            process.closeWriteChannel();
            process.waitForFinished(60000);
            return std::make_pair(process.exitCode(), process.readAllStandardOutput());
        };
        const QString document = home.filePath(QStringLiteral("SHA2-256SUMS"));
        const QByteArray data = SumsFor(released);
        testsupport::WriteWholeFile(document, data);
        QCOMPARE(run({"--quick-generate-key", "Release <r@example.invalid>", "rsa3072", "sign", "never"}).first, 0);
        // gpg writes the signature beside the document under the same name with .sig added, which
        // is where it is read below.
        QCOMPARE(run({"--detach-sign", document}).first, 0);
        // The new keyring holds a single key, so an export without a name gives just that one.
        const std::optional<OpenPgpKey> gpgKey = ReadOpenPgpKey(run({"--armor", "--export"}).second);
        QVERIFY(gpgKey);
        const QByteArray gpgSignature = testsupport::ReadWholeFile(document + QStringLiteral(".sig"));
        QCOMPARE(CheckDetachedSignature(data, gpgSignature, *gpgKey), SignatureCheck::Valid);
        // The same key with one byte more of data: a mismatch, not another key.
        QCOMPARE(CheckDetachedSignature(data + "x", gpgSignature, *gpgKey), SignatureCheck::Mismatch);

        // The other direction starts here: gpg learns the test key and judges our signatures. It
        // has no trust in that key, but for a good signature this brings a warning and still exit
        // code 0.
        QCOMPARE(run({"--import"}, releaseKey.PublicKey()).first, 0);
        testsupport::WriteWholeFile(document + QStringLiteral(".sig"), releaseKey.Sign(data));
        QCOMPARE(run({"--verify", document + QStringLiteral(".sig"), document}).first, 0);
        // Shows that the exit code means something: a signature of other data must make gpg fail.
        testsupport::WriteWholeFile(document + QStringLiteral(".sig"), releaseKey.Sign(data + "x"));
        QVERIFY(run({"--verify", document + QStringLiteral(".sig"), document}).first != 0);
    }

    // Ours first, else the first yt-dlp on the PATH, else the application
    // folder's youtube-dl; a job runs ours when it is there.
    void choiceOfTheProgram()
    {
        // PATH is narrowed to one temporary folder, so a yt-dlp installed on the computer can't
        // take part. Programs are then removed and added step by step, and the choice is asked
        // again after each step.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        const QString onPath = bin.filePath(OurFileName());
        testsupport::WriteWholeFile(onPath, FakeYtDlp(QStringLiteral("2025.01.01")));
        QFile::setPermissions(onPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(bin.path())));
        // Covers a check that fails and returns early; on the normal way it is dismissed and PATH
        // is put back by hand below.
        auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        // Compared as files and not as text, since the lookup may write the same path differently.
        QCOMPARE(QFileInfo(YoutubeDlInUse()), QFileInfo(onPath));
        // Here the two questions part: the yt-dlp on the PATH counts as the one in use, yet a job
        // runs the application folder's program as long as ours is missing.
        QCOMPARE(YoutubeDlToRun(), YoutubeDlProgram());
        QFile::remove(onPath);
        QCOMPARE(YoutubeDlInUse(), YoutubeDlProgram());
        InstallOurs(FakeYtDlp(Tag));
        QCOMPARE(YoutubeDlInUse(), OwnYoutubeDlProgram());
        QCOMPARE(YoutubeDlToRun(), OwnYoutubeDlProgram());
        restorePath.dismiss();
        qputenv("PATH", path);
#ifdef Q_OS_WIN
        QSKIP("Windows runs any .exe file: no permission makes ours not runnable");
#endif
        // Not runnable: not ours to run.
        QFile::setPermissions(OwnYoutubeDlProgram(), QFile::ReadOwner | QFile::WriteOwner);
        // The file is still there but has lost its execute permission, so the job falls back to
        // the application folder's program instead of failing to start ours.
        QCOMPARE(YoutubeDlToRun(), YoutubeDlProgram());
    }

    // Which JavaScript runtime youtube-dl is given: the chosen one, deno 2 on
    // the PATH, node 20 on the PATH, our own Deno; the first that runs and
    // is new enough.
    void javaScriptRuntimeChoice_data()
    {
        // A program is written as "name=line": the file name before the first equals sign, and
        // behind it what the program prints. The expected text joins the runtime's name, its
        // version and where it was found, and is empty when none will do.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("onPath");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("expected");
        const QString deno2 = QStringLiteral("deno=deno 2.1.4 (stable, release, x86_64-unknown-linux-gnu)");
        QTest::newRow("deno on the PATH first")
            << "" << QStringList{deno2, "node=v22.3.0"} << true << "Deno 2.1.4 deno";
        // Deno 1.46.3 is below 2 and is passed over; Node 20.19.2 meets the limit of 20 and comes
        // before ours, although ours is there too.
        QTest::newRow("node when deno is too old")
            << "" << QStringList{"deno=deno 1.46.3 (stable)", "node=v20.19.2"} << true << "Node 20.19.2 node";
        QTest::newRow("ours when node is too old") << "" << QStringList{"node=v18.19.0"} << true << "Deno 2.9.6 ours";
        QTest::newRow("none") << "" << QStringList{"node=v18.19.0"} << false << "";
        QTest::newRow("the chosen one first")
            << "node-22=v22.1.0" << QStringList{deno2} << true << "Node 22.1.0 node-22";
        // The chosen program runs but prints no version of a runtime, so the search goes on as if
        // none had been chosen.
        QTest::newRow("a chosen one that is no runtime")
            << "deno-x=Usage: x" << QStringList{deno2} << true << "Deno 2.1.4 deno";
    }
    void javaScriptRuntimeChoice()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, onPath);
        QFETCH(bool, ours);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        QTemporaryDir elsewhere;
        // Splits at the first equals sign only, so the printed line may hold further ones. Returns
        // the path under which the program was installed.
        const auto install = [](const QString &folder, const QString &nameAndLine) {
            return testsupport::FakeProgram()
                .Out(nameAndLine.section(u'=', 1) + u'\n')
                .InstallAs(folder + u'/' + nameAndLine.section(u'=', 0, 0));
        };
        for (const QString &program : onPath)
            install(bin.path(), program);
        // Lies in a folder that is not on the PATH, so it can be found only through the path
        // handed to FindJsRuntime.
        const QString chosenProgram = chosen.isEmpty() ? QString() : install(elsewhere.path(), chosen);
        // init empties just youtube-dl's folder, so this test clears Deno's itself, here and again
        // at its end.
        QDir(OwnDenoFolder()).removeRecursively();
        if (ours)
            testsupport::FakeProgram()
                .Out(QStringLiteral("deno 2.9.6 (stable, release)\n"))
                .InstallAs(OwnDenoProgram());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(bin.path())));
        auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        JsRuntime found;
        // Turns the callback into a signal that can be waited for. PATH must stay narrowed until
        // it arrives, because the programs are looked for and asked after the call has returned.
        QSignalSpy told(this, &YoutubeDlUpdateTest::Told);
        FindJsRuntime(chosenProgram, this, [this, &found](const JsRuntime &runtime) {
            found = runtime;
            emit Told();
        });
        QVERIFY(told.wait(20000));
        restorePath.dismiss();
        qputenv("PATH", path);
        // The name without its ending, so Windows and the other systems give the same text. Ours
        // is recognised by its full path, as its file name would not tell it from a deno on the
        // PATH.
        const QString program = QFileInfo(found.program).completeBaseName();
        const QString where = found.IsEmpty() ? QString()
            : QDir::toNativeSeparators(found.program)
                == QDir::toNativeSeparators(testsupport::FakeProgram::ProgramPath(OwnDenoProgram()))
            ? QStringLiteral("ours")
            : program;
        QCOMPARE(found.IsEmpty() ? QString() : QStringLiteral("%1 %2 %3").arg(found.Name(), found.version, where),
                 expected);
        QDir(OwnDenoFolder()).removeRecursively();
    }

    // What youtube-dl's reasons say about their remedies.
    void reasons_data()
    {
        // The second column lists the remedies as words with spaces between. A word that is
        // missing is checked too: that remedy must then not be offered.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("remedies");
        QTest::newRow("page changed") << "[youtube] x: Unable to extract uploader id"
                                      << "update";
        // The service flags the address: a newer youtube-dl rarely passes it.
        QTest::newRow("robot check") << "Sign in to confirm you're not a bot"
                                     << "sign-in";
        // The same sentence with the curly apostrophe U+2019, which a search for the plain one
        // would miss.
        QTest::newRow("robot check, typographic apostrophe")
            << QStringLiteral("Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies for "
                              "the authentication.")
            << "sign-in";
        QTest::newRow("age check") << "Sign in to confirm your age. Use --cookies-from-browser"
                                   << "sign-in";
        QTest::newRow("no runtime") << "No supported JavaScript runtime could be found"
                                    << "update runtime";
        QTest::newRow("formats missing") << "[youtube] x: Requested format is not available"
                                         << "update runtime";
        QTest::newRow("challenge") << "n challenge solving failed"
                                   << "update runtime";
        QTest::newRow("only the storyboard") << "Only images are available for download. use --list-formats to see them"
                                             << "update";
        QTest::newRow("an app too old") << "The following content is not available on this app.. Watch on the latest "
                                           "version of YouTube."
                                        << "update";
        // Holds the words "Sign in" and still has no remedy, so those words alone must not be
        // taken for a request to sign in.
        QTest::newRow("private video") << "Private video. Sign in if you have access"
                                       << "";
    }
    void reasons()
    {
        QFETCH(QString, reason);
        QFETCH(QString, remedies);
        QCOMPARE(SuggestsOutdatedYoutubeDl(reason), remedies.contains(QLatin1String("update")));
        QCOMPARE(WantsSignIn(reason), remedies.contains(QLatin1String("sign-in")));
        QCOMPARE(WantsJsRuntime(reason), remedies.contains(QLatin1String("runtime")));
    }

    // Only a youtube-dl that takes the option gets it.
    void javaScriptRuntimeArguments_data()
    {
        // kind is 0 for Deno, 1 for Node and -1 for no runtime. The option is given from
        // 2025.11.12 on; one day older, or an unknown version, gets no argument at all, since a
        // youtube-dl that does not know an option refuses to run.
        QTest::addColumn<QString>("youtubeDlVersion");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("deno, current") << "2026.12.01" << 0 << QStringList{"--js-runtimes", "deno:/rt/x"};
        QTest::newRow("node, the first release") << "2025.11.12" << 1 << QStringList{"--js-runtimes", "node:/rt/x"};
        QTest::newRow("a day older") << "2025.11.11" << 0 << QStringList{};
        QTest::newRow("Debian 12's") << "2023.03.04" << 0 << QStringList{};
        QTest::newRow("no version") << "" << 0 << QStringList{};
        QTest::newRow("no runtime") << "2026.12.01" << -1 << QStringList{};
    }
    void javaScriptRuntimeArguments()
    {
        QFETCH(QString, youtubeDlVersion);
        QFETCH(int, kind);
        QFETCH(QStringList, arguments);
        // The runtime's version plays no part at this point: the Node row has 2.0.0, far below 20,
        // and still gets its argument. Being new enough is settled when the runtime is chosen.
        const JsRuntime runtime = kind < 0 ? JsRuntime()
                                           : JsRuntime{kind == 0 ? JsRuntimeKind::Deno : JsRuntimeKind::Node,
                                                       QStringLiteral("/rt/x"), QStringLiteral("2.0.0")};
        QCOMPARE(JsRuntimeArguments(youtubeDlVersion, runtime), arguments);
    }

    // The version of a program is asked once per run.
    void versionIsReadOnce()
    {
        // The program adds a line to the counter file each time it runs, so the file shows how
        // often it was really started.
        QTemporaryDir bin;
        const QString counter = bin.filePath(QStringLiteral("asked"));
        const QString program = testsupport::FakeProgram()
                                    .Append(counter, QStringLiteral("x\n"))
                                    .Out(QStringLiteral("2026.11.02\n"))
                                    .InstallAs(bin.filePath(QStringLiteral("yt-dlp")));
        QStringList versions;
        for (int i = 0; i < 2; ++i) {
            QSignalSpy told(this, &YoutubeDlUpdateTest::Told);
            // Called twice for the same path. The second answer comes from memory, but it too must
            // arrive after the call returns, or the wait below would miss it.
            ReadYoutubeDlVersion(program, this, [this, &versions](const QString &version) {
                versions << version;
                emit Told();
            });
            QVERIFY(told.wait(10000));
        }
        QCOMPARE(versions, (QStringList{QStringLiteral("2026.11.02"), QStringLiteral("2026.11.02")}));
        // Two answers and a single line: the program ran once.
        QCOMPARE(testsupport::ReadWholeFile(counter), QByteArray("x\n"));
    }

    // Daily: at most once a day, told only when it failed twice in a row.
    void dailyRule()
    {
        SettingsStore store;
        store.WriteString(StoredNames::YoutubeDlReleases, Releases());
        QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        // The clock reads the local variable, so moving that variable moves the time for the
        // keeper. The guard is declared after it and therefore goes first, before the clock could
        // refer to a variable that is gone.
        CheckClock() = [&now] { return now; };
        const auto restoreClock = qScopeGuard([] { CheckClock() = [] { return QDateTime::currentDateTime(); }; });
        server->Route(QStringLiteral("/releases/latest"), TestHttpServer::Response{.status = 404});
        YoutubeDlKeeper keeper(store);
        QSignalSpy finished(&keeper, &YoutubeDlKeeper::Finished);
        QSignalSpy told(&keeper, &YoutubeDlKeeper::FailedTwiceInARow);
        // Moves the time on from the previous call, not from the start, then asks for the daily
        // update and checks that exactly one run ended, or none. A check that fails in here leaves
        // just this function; the test itself goes on.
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
        // Counted from the start, the calls come at 0, 5, 25, 50 and 75 hours, and all but the
        // second are due.
        day(0, true);
        QCOMPARE(told.size(), 0);
        day(5, false); // the same day
        day(20, true); // a day later: the second failure in a row is told
        QCOMPARE(told.size(), 1);
        QVERIFY(told.at(0).at(0).value<Message>().InEnglish().contains(QStringLiteral("HTTP 404")));
        day(25, true); // the third is not told again
        QCOMPARE(told.size(), 1);
        // A success starts the count again.
        TestHttpServer::Response program;
        program.body = released;
        ServeRelease(Tag, SumsFor(released), program);
        // The host now serves a good release, so this run ends the row of failures and sets the
        // stored count back to 0.
        day(25, true);
        QCOMPARE(finished.last().at(0).value<FetchedProgramOutcome>(), FetchedProgramOutcome::Updated);
        QCOMPARE(store.ReadInteger(StoredNames::YoutubeDlUpdateFailures), 0);
        // One request for each of the four runs: the call at 5 hours asked nothing, and a 404 is
        // not tried again.
        QCOMPARE(server->RequestsFor(QStringLiteral("/releases/latest")).size(), 4);
    }

    // For a failed video: at most once an hour, an update under way awaited,
    // and told whether youtube-dl is now the newest.
    void mendRule()
    {
        SettingsStore store;
        store.WriteString(StoredNames::YoutubeDlReleases, Releases());
        // Keeps a fetch of Deno on the test server as well, so the test does not depend on the
        // real host.
        store.WriteString(StoredNames::DenoReleases, server->Url(QStringLiteral("/deno")));
        QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        CheckClock() = [&now] { return now; };
        const auto restoreClock = qScopeGuard([] { CheckClock() = [] { return QDateTime::currentDateTime(); }; });
        server->Route(QStringLiteral("/releases/latest"), TestHttpServer::Response{.status = 404});
        YoutubeDlKeeper keeper(store);
        QList<bool> answers;
        // Moves the time on and asks for a mend, returning whether the keeper took it on. If it
        // did, exactly one more answer must come. The check sits in a function of its own because
        // it returns without a value when it fails, which one that returns bool does not allow.
        const auto mend = [&](int minutesLater) {
            now = now.addSecs(minutesLater * 60);
            const qsizetype before = answers.size();
            const bool begun = keeper.Mend([&answers](bool newest) { answers << newest; });
            if (begun)
                [&] { QTRY_COMPARE_WITH_TIMEOUT(answers.size(), before + 1, 20000); }();
            return begun;
        };
        QVERIFY(mend(0));
        QCOMPARE(answers.last(), false); // the release host failed
        // Refused 30 minutes after the first try.
        QVERIFY(!mend(30));
        // A manual update counts as one too.
        now = now.addSecs(40 * 60);
        // The time is now 70 minutes after the first try. The update is started and not waited
        // for, so that the next mend finds it still running.
        keeper.UpdateNow(progress);
        QVERIFY(mend(0)); // under way: awaited, whatever its age
        // One answer from the first mend and one from the awaited update; the refused mend has
        // added none.
        QCOMPARE(answers.size(), 2);
        // The hour counts from the manual update: 59 minutes have passed since then, though 129
        // since the first mend.
        QVERIFY(!mend(59));
        TestHttpServer::Response program;
        program.body = released;
        ServeRelease(Tag, SumsFor(released), program);
        // 61 minutes after the manual update, so a new try is allowed, and this time the host has
        // a good release.
        QVERIFY(mend(2));
        QCOMPARE(answers.last(), true);
        // The first mend, the manual update and the last mend asked once each; the mend that
        // waited for the running update sent no request of its own.
        QCOMPARE(server->RequestsFor(QStringLiteral("/releases/latest")).size(), 3);
    }

signals:
    // Carries no value: the callbacks store their result first and then emit this, so a waiting
    // spy wakes up when the result is there.
    void Told();
};

// The class has Q_OBJECT but is defined in a .cpp file, so the code that moc makes for it has to
// be included below, after the class.
QUARRIVALE_CORE_TEST_MAIN(YoutubeDlUpdateTest)
#include "tst_youtube_dl_update.moc"
