// Deno as youtube-dl's JavaScript runtime: its release read, its zip
// unpacked, and the real program fetched from a release host of the test's
// own, put in place and run.
#include "core/base/ZipEntry.h"
#include "core/net/StreamTransfer.h"
#include "core/settings/SettingsStore.h"
#include "core/youtubedl/DenoRelease.h"
#include "core/youtubedl/DenoUpdate.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlKeeper.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestHttpServer;

namespace {

// Works bit by bit without a table, which is fast enough for test data. It uses the reflected
// polynomial 0xedb88320, the one zip archives use, so the result can go into the headers as it is.
quint32 Crc32(const QByteArray &bytes)
{
    // Starting from all ones and inverting at the end is part of the CRC's definition. Empty
    // content therefore gives 0.
    quint32 crc = 0xffffffff;
    for (const char byte : bytes) {
        // Without the cast, a byte of 0x80 or more could be a negative char, and its sign
        // extension would flip the upper 24 bits of the CRC too.
        crc ^= static_cast<unsigned char>(byte);
        // 0 - (crc & 1) is either 0 or all ones, so the polynomial is only mixed in when the bit
        // shifted out is set.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Writes the lowest byte first, as zip fields are stored: Little(0x04034b50, 4) gives 50 4b 03 04,
// which begins with "PK". Bytes that do not fit into size are dropped silently, so a two-byte
// field holds at most 65535.
QByteArray Little(quint32 value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

// A raw deflate stream: zlib's form without its header and check sum.
QByteArray Deflated(const QByteArray &bytes)
{
    // qCompress puts four bytes of its own, the uncompressed length, before zlib's two-byte
    // header, and zlib ends with a four-byte check sum. Ten bytes go in all; a zip entry must hold
    // none of them.
    const QByteArray zlib = qCompress(bytes, 9);
    return zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
}

struct ZipFile {
    QByteArray name;
    QByteArray content;
    bool deflate = true;
    // Written to both headers as given. Bit 0 marks an entry as encrypted, but Zip() never
    // encrypts the data.
    int flags = 0;
};

// A zip archive as release archives are made: local headers, data, the
// central directory and its end record.
QByteArray Zip(const QList<ZipFile> &files)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZipFile &file : files) {
        const QByteArray data = file.deflate ? Deflated(file.content) : file.content;
        // The 26 bytes that a local header and a central record share, in the same order: version
        // needed, flags, method (8 deflated, 0 stored), time and date, CRC, both sizes, and the
        // lengths of name and extra field. The CRC is that of the unpacked content.
        const QByteArray common = Little(20, 2) + Little(file.flags, 2) + Little(file.deflate ? 8 : 0, 2) + Little(0, 4)
            + Little(Crc32(file.content), 4) + Little(data.size(), 4) + Little(file.content.size(), 4)
            + Little(file.name.size(), 2) + Little(0, 2);
        // Must come before the archive grows: archive.size() is at this point the offset of the
        // file's local header, 0 for the first one. The upper byte of 0x031e says Unix, which is
        // why the mode 0755 sits in the upper half of the attributes.
        directory += Little(0x02014b50, 4) + Little(0x031e, 2) + common + Little(0, 2) + Little(0, 2) + Little(0, 2)
            + Little(0755u << 16, 4) + Little(archive.size(), 4) + file.name;
        archive += Little(0x04034b50, 4) + common + file.name + data;
    }
    // The directory was kept apart, so archive.size() is still the offset at which it starts. The
    // end record has 22 bytes, a number that the "cut" case of zipEntries() relies on.
    return archive + directory + Little(0x06054b50, 4) + Little(0, 4) + Little(files.size(), 2)
        + Little(files.size(), 2) + Little(directory.size(), 4) + Little(archive.size(), 4) + Little(0, 2);
}

QString DenoRelease()
{
    return qEnvironmentVariable("QUARRIVALE_DENO_RELEASE");
}

} // namespace

class JsRuntimeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // Handed to each update and to the keeper, and replaced before each test so that no reports
    // carry over.
    testsupport::RecordedProgress progress;

    // Only valid between init() and cleanup(), while there is a server.
    QString Releases() const { return server->Url(QStringLiteral("/deno")); }

    // Deno's release host: "latest" leads to the tag, under which the zip
    // and its sum are.
    void ServeDeno(const QByteArray &archive, const QByteArray &sumFile)
    {
        TestHttpServer::Response latest;
        latest.status = 302;
        // The version is read from this address, so the 2.9.6 expected all over these tests comes
        // from here.
        latest.extraHeaders = {"Location: /deno/tag/v2.9.6"};
        server->Route(QStringLiteral("/deno/latest"), latest);
        TestHttpServer::Response zip;
        zip.body = archive;
        server->Route(QStringLiteral("/deno/download/v2.9.6/") + DenoAssetName(), zip);
        TestHttpServer::Response sum;
        sum.body = sumFile;
        server->Route(QStringLiteral("/deno/download/v2.9.6/%1.sha256sum").arg(DenoAssetName()), sum);
    }

    // The form that sha256sum writes: 64 hex digits, two blanks, the file name and a line end.
    static QByteArray SumFileOf(const QByteArray &archive)
    {
        return QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + "  " + DenoAssetName().toUtf8()
            + '\n';
    }

    // Runs one update to its end and returns its outcome; text, if given, receives the update's
    // message in English.
    FetchedProgramOutcome Update(const QString &versionInUse, QString *text = nullptr)
    {
        DenoUpdate update(progress);
        // The spy must exist before Start(). wait() counts only signals that arrive while it runs,
        // so Finished has to come from the event loop, not from within Start().
        QSignalSpy finished(&update, &DenoUpdate::Finished);
        update.Start(Releases(), versionInUse);
        // QVERIFY cannot be used here, as it returns without a value from a function that must
        // give one.
        if (!finished.wait(60000))
            qFatal("the update of Deno never ended");
        if (text)
            *text = update.Text().InEnglish();
        return finished.at(0).at(0).value<FetchedProgramOutcome>();
    }

private slots:
    // Set through the returned reference for the whole run, so that pauses between tries do not
    // slow down the failing fetches.
    void initTestCase() { RetryPauseUnitMs() = 20; }

    void init()
    {
        // A new server for each test starts without routes or recorded requests; failures() counts
        // the requests.
        server = std::make_unique<TestHttpServer>();
        // A proxy from the environment could otherwise get between the tests and their local
        // server.
        qunsetenv("http_proxy");
        QDir(OwnDenoFolder()).removeRecursively();
        progress = testsupport::RecordedProgress();
    }

    void cleanup() { server.reset(); }

    // One entry out of an archive, deflated or stored, its CRC checked;
    // anything else is refused.
    void zipEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("extracted");
        QTest::newRow("deflated") << "deflated" << true;
        QTest::newRow("stored") << "stored" << true;
        QTest::newRow("among others") << "among-others" << true;
        QTest::newRow("not there") << "missing" << false;
        QTest::newRow("only in a folder") << "in-folder" << false;
        QTest::newRow("damaged data") << "damaged" << false;
        QTest::newRow("cut short") << "cut" << false;
        QTest::newRow("larger than allowed") << "too-large" << false;
        QTest::newRow("encrypted") << "encrypted" << false;
        QTest::newRow("no archive") << "text" << false;
    }
    void zipEntries()
    {
        QFETCH(QString, kind);
        QFETCH(bool, extracted);
        // Varied but repeatable content of well over 80000 bytes: i = 13 gives 102947, i = 14
        // wraps round to 6137. The products stay below 2^31, so the int arithmetic does not
        // overflow.
        QByteArray program;
        for (int i = 0; i < 40000; ++i)
            program += QByteArray::number(i * 7919 % 104729) + ' ';
        QList<ZipFile> files{{"deno", program, kind != QLatin1String("stored")}};
        if (kind == QLatin1String("among-others"))
            files = {{"README.md", "read me"}, {"deno", program}, {"LICENSE", QByteArray(5000, 'x')}};
        if (kind == QLatin1String("missing"))
            files = {{"node", program}};
        if (kind == QLatin1String("in-folder"))
            files = {{"bin/deno", program}};
        // Only the flag is set and the data stays readable, so the refusal must come from the
        // flag. It has to be set before Zip() writes the headers.
        if (kind == QLatin1String("encrypted"))
            files[0].flags = 1;
        QByteArray archive = Zip(files);
        // The first entry's data starts at byte 34, after a header of 30 bytes and the name
        // "deno", so this flips one bit inside the deflated data.
        if (kind == QLatin1String("damaged"))
            archive[200] = char(archive[200] ^ 0x10);
        // Keeps the 22-byte end record whole, so the archive still looks like one at its end, but
        // the directory that the record points to is gone.
        if (kind == QLatin1String("cut"))
            archive = archive.left(archive.size() / 2) + archive.right(22);
        if (kind == QLatin1String("text"))
            archive = "PK not really a zip";
        QBuffer zip(&archive);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        QByteArray out;
        QBuffer target(&out);
        QVERIFY(target.open(QIODevice::WriteOnly));
        // The limit is inclusive: a program of exactly that size passes, and one byte less refuses
        // it.
        const qint64 limit = kind == QLatin1String("too-large") ? program.size() - 1 : program.size();
        QCOMPARE(ExtractZipEntry(zip, QStringLiteral("deno"), target, limit), extracted);
        if (extracted)
            QCOMPARE(out, program);
    }

    // What Deno's release host says: its tag, and its sum in either form.
    void releaseAnswers()
    {
        QCOMPARE(DenoTagFromLatestLocation(QStringLiteral("https://github.com/denoland/deno/releases/tag/v2.9.6")),
                 QStringLiteral("v2.9.6"));
        // A tag followed by more path, and one without the leading "v", both give an empty string
        // instead of a guess.
        QCOMPARE(DenoTagFromLatestLocation(QStringLiteral("https://h/releases/tag/v2.9.6/../../x")), QString());
        QCOMPARE(DenoTagFromLatestLocation(QStringLiteral("https://h/releases/tag/2026.12.01")), QString());
        // Versions compare number by number: 2.9.6 is older than 2.10.0, though as text it would
        // sort after it. An empty version, meaning none in use, is older than 2.0.0.
        QVERIFY(IsOlderDenoVersion(QStringLiteral("2.9.6"), QStringLiteral("2.10.0")));
        QVERIFY(!IsOlderDenoVersion(QStringLiteral("2.10.0"), QStringLiteral("2.9.6")));
        QVERIFY(IsOlderDenoVersion(QString(), QStringLiteral("2.0.0")));
        const QByteArray sum(64, 'a');
        QCOMPARE(SumFromSha256File(sum + "  deno-x86_64-unknown-linux-gnu.zip\n"), sum);
        // The list form of PowerShell's Get-FileHash, with upper-case digits; the sum comes back
        // in lower case, so both forms compare equal.
        QCOMPARE(
            SumFromSha256File("\r\nAlgorithm : SHA256\r\nHash      : " + sum.toUpper() + "\r\nPath : D:\\x.zip\r\n"),
            sum);
        // 65 hex digits are refused, not cut down to the first 64.
        QCOMPARE(SumFromSha256File(sum + "a  x.zip\n"), QByteArray());
        QCOMPARE(SumFromSha256File("Not Found"), QByteArray());
    }

    // Deno's own program, fetched into our folder and run. Through the
    // keeper, as the button does: youtube-dl first (its host has nothing
    // here), then Deno, since this system has no runtime.
    void realDenoIsFetchedAndRuns()
    {
        QFile archive(DenoRelease() + u'/' + DenoAssetName());
        QFile sums(DenoRelease() + u'/' + DenoAssetName() + QStringLiteral(".sha256sum"));
        QVERIFY2(archive.open(QIODevice::ReadOnly) && sums.open(QIODevice::ReadOnly),
                 "The real Deno of the tests is missing: run scripts/deno-test-release");
        ServeDeno(archive.readAll(), sums.readAll());
        server->Route(QStringLiteral("/ytdl/latest"), TestHttpServer::Response{.status = 404});
        SettingsStore store;
        // Both addresses must be stored before UpdateNow(), or the keeper would not ask the test's
        // server.
        store.WriteString(StoredNames::YoutubeDlReleases, server->Url(QStringLiteral("/ytdl")));
        store.WriteString(StoredNames::DenoReleases, Releases());
        // With PATH leading to an empty folder, a runtime installed on the machine cannot be found
        // there, which would make the fetch needless.
        QTemporaryDir emptyBin;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(emptyBin.path())));
        // The environment belongs to the whole process and a failing QVERIFY returns early, so a
        // guard puts PATH back on every way out.
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

        YoutubeDlKeeper keeper(store);
        QSignalSpy runtime(&keeper, &YoutubeDlKeeper::RuntimeFinished);
        QSignalSpy finished(&keeper, &YoutubeDlKeeper::Finished);
        keeper.UpdateNow(progress);
        QVERIFY(finished.wait(120000));
        // Deno's result must have been told exactly once by the time the whole update is finished.
        QCOMPARE(runtime.size(), 1);
        QCOMPARE(runtime.at(0).at(0).value<FetchedProgramOutcome>(), FetchedProgramOutcome::Updated);
        QCOMPARE(runtime.at(0).at(1).value<Message>().InEnglish(), QStringLiteral("2.9.6"));
        // The program alone may remain: neither the zip nor a partly written file.
        QCOMPARE(testsupport::FilesIn(OwnDenoFolder()), QStringList{QFileInfo(OwnDenoProgram()).fileName()});

        QProcess deno;
        deno.start(OwnDenoProgram(), {QStringLiteral("--version")});
        QVERIFY(deno.waitForStarted(20000));
        QVERIFY(deno.waitForFinished(60000));
#ifdef Q_OS_WIN
        // STATUS_DLL_NOT_FOUND, Windows' loader's word for a missing DLL; any
        // other failure is the fetched program's own.
        if (static_cast<quint32>(deno.exitCode()) == 0xC0000135u)
            QSKIP("Deno's Windows program needs bcryptprimitives.dll, which Debian 12's Wine 8.0 lacks: it was "
                  "fetched, checked and put in place, but cannot run here");
#endif
        QCOMPARE(deno.exitCode(), 0);
        // The blank after the number keeps a version such as 2.9.60 from passing.
        QVERIFY2(deno.readAllStandardOutput().startsWith("deno 2.9.6 "), "it is Deno 2.9.6");

        JsRuntime found;
        // Turns the callback into a signal that a spy can wait for. PATH still leads to the empty
        // folder, so what is found has to be the program just fetched.
        QSignalSpy told(this, &JsRuntimeTest::Told);
        FindJsRuntime(QString(), this, [this, &found](const JsRuntime &runtime) {
            found = runtime;
            emit Told();
        });
        QVERIFY(told.wait(20000));
        QCOMPARE(found.program, QDir::toNativeSeparators(OwnDenoProgram()));
        QCOMPARE(found.version, QStringLiteral("2.9.6"));
        QDir(OwnDenoFolder()).removeRecursively();
    }

    // Each way the fetch can fail leaves ours as it was, says why, and
    // leaves no file of the try; ours of the latest version fetches nothing.
    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        // The update's text in English; for the row that is up to date it is the bare version.
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong sum") << "wrong-sum"
                                   << "The downloaded Deno 2.9.6 does not match its SHA-256 sum.";
        QTest::newRow("no deno inside") << "no-program"
                                        << "The downloaded Deno 2.9.6 could not be unpacked.";
        QTest::newRow("zip missing") << "404"
                                     << "Deno 2.9.6 could not be downloaded (HTTP 404).";
        QTest::newRow("sum missing") << "no-sum"
                                     << "The SHA-256 sum of Deno 2.9.6 could not be fetched (HTTP 404).";
        QTest::newRow("up to date") << "up-to-date"
                                    << "2.9.6";
    }
    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        // A stand-alone program that prints an older version. Its bytes are kept to show
        // afterwards that the file was not touched.
        const QByteArray ours = testsupport::FakeProgram().Out(QStringLiteral("deno 2.1.0 (stable)\n")).Bytes();
        QDir().mkpath(OwnDenoFolder());
        testsupport::WriteWholeFile(OwnDenoProgram(), ours);
        // A good archive with a matching sum is the starting point, and each failure spoils one
        // thing only, so the reason told can have just one cause.
        QByteArray archive = Zip({{DenoProgramInArchive().toUtf8(), "a new Deno"}});
        QByteArray sumFile = SumFileOf(archive);
        if (failure == QLatin1String("wrong-sum"))
            sumFile = SumFileOf(archive + "x");
        if (failure == QLatin1String("no-program")) {
            archive = Zip({{"README.md", "no program here"}});
            // The sum is made anew so that the check passes and the unpacking is what fails.
            sumFile = SumFileOf(archive);
        }
        ServeDeno(archive, sumFile);
        // Relies on a second route for the same path taking the place of the one set by
        // ServeDeno().
        if (failure == QLatin1String("404"))
            server->Route(QStringLiteral("/deno/download/v2.9.6/") + DenoAssetName(),
                          TestHttpServer::Response{.status = 404});
        if (failure == QLatin1String("no-sum"))
            server->Route(QStringLiteral("/deno/download/v2.9.6/%1.sha256sum").arg(DenoAssetName()),
                          TestHttpServer::Response{.status = 404});
        const bool upToDate = failure == QLatin1String("up-to-date");
        QString text;
        // The version in use is passed in, not read from the file: in the row that is up to date
        // the program on disk still prints 2.1.0.
        QCOMPARE(Update(upToDate ? QStringLiteral("2.9.6") : QStringLiteral("2.1.0"), &text),
                 upToDate ? FetchedProgramOutcome::UpToDate : FetchedProgramOutcome::Failed);
        QCOMPARE(text, reason);
        QCOMPARE(testsupport::ReadWholeFile(OwnDenoProgram()), ours);
        QCOMPARE(testsupport::FilesIn(OwnDenoFolder()), QStringList{QFileInfo(OwnDenoProgram()).fileName()});
        // The one request is the question for the latest release; neither sum nor zip is asked
        // for.
        if (upToDate)
            QCOMPARE(server->Requests().size(), 1);
    }

signals:
    void Told();
};

QUARRIVALE_CORE_TEST_MAIN(JsRuntimeTest)
#include "tst_js_runtime.moc"
