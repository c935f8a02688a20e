/*
 * Tests the finished application folder by looking at its files and running its programs.
 * initTestCase first installs the build into a temporary folder, which the later tests share and
 * which is deleted with the test object. The layout checks run on both the build tree and that
 * installed copy. QUARRIVALE_BUILD_DIR and QUARRIVALE_APP_DIR must be set in the environment, and
 * cmake must be on the PATH.
 */
#include "core/base/Files.h"
#include "CoreTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Gives the program's output with its error output mixed in. A program that cannot start, takes
// over a minute or ends with a code other than 0 gives an empty string, so the callers treat empty
// as failure.
QString RunAndRead(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAll());
}
} // namespace

// The runnable application folder that the build lays out, and the same
// layout from "cmake --install".
class AppFolderTest : public QObject {
    Q_OBJECT

    QTemporaryDir installed;

private slots:
    // Qt Test runs this before the data functions and tests, and a failure here keeps them from
    // running, so they can count on the installed copy.
    void initTestCase()
    {
        QVERIFY(installed.isValid());
        const QString output = RunAndRead(QStringLiteral("cmake"),
                                          {QStringLiteral("--install"), qEnvironmentVariable("QUARRIVALE_BUILD_DIR"),
                                           QStringLiteral("--prefix"), installed.path()});
        QVERIFY2(!output.isEmpty(), "cmake --install failed");
    }

    void layout_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("build tree") << qEnvironmentVariable("QUARRIVALE_APP_DIR");
        // The install prefix has the application folder under lib/quarrivale, while the build
        // tree's variable names the folder directly.
        QTest::newRow("installed") << installed.path() + QStringLiteral("/lib/quarrivale");
    }
    void layout()
    {
        QFETCH(QString, folder);
        const QDir app(folder);
        QVERIFY(QFileInfo(app.filePath("quarrivale")).isExecutable());
        QVERIFY(QFileInfo(app.filePath("Langs")).isDir());

        const QFileInfo sound(app.filePath("sound/success.wav"));
        QVERIFY(sound.isFile());
        QFile wav(sound.filePath());
        QVERIFY(wav.open(QIODevice::ReadOnly));
        // A WAV file begins with "RIFF", four bytes of size and then "WAVE", which makes the 12
        // bytes read here.
        const QByteArray header = wav.read(12);
        QVERIFY(header.startsWith("RIFF") && header.endsWith("WAVE"));
        QVERIFY(sound.size() < 200 * 1024);

        // youtube-dl runs a yt-dlp under the expected name.
        const QFileInfo ytdl(app.filePath("ytdl/youtube-dl"));
        QVERIFY(ytdl.isFile() && ytdl.isExecutable());
        // Running it shows more than the file's presence: the launcher must also find a yt-dlp
        // that starts and ends without error.
        QVERIFY(!RunAndRead(ytdl.filePath(), {QStringLiteral("--version")}).isEmpty());

        // FFmpeg is a copy of its own, so ending our encoder by path ends no other FFmpeg.
        const QFileInfo ffmpeg(app.filePath("ffmpeg/ffmpeg"));
        QVERIFY(ffmpeg.isFile() && !ffmpeg.isSymLink() && ffmpeg.isExecutable());
        QVERIFY(RunAndRead(ffmpeg.filePath(), {QStringLiteral("-hide_banner"), QStringLiteral("-version")})
                    .startsWith(QStringLiteral("ffmpeg version")));
    }

    void installedForTheDesktop()
    {
        const QDir prefix(installed.path());
        const QFileInfo command(prefix.filePath("bin/quarrivale"));
        QVERIFY(command.isSymLink());
        // Both sides are resolved, since the temporary folder's own path may contain links that
        // would make equal files look different.
        QCOMPARE(command.canonicalFilePath(),
                 QFileInfo(prefix.filePath("lib/quarrivale/quarrivale")).canonicalFilePath());
        QVERIFY(QFileInfo(prefix.filePath("share/applications/example.quarrivale.Quarrivale.desktop")).isFile());
        QVERIFY(QFileInfo(prefix.filePath("share/metainfo/example.quarrivale.Quarrivale.metainfo.xml")).isFile());
        QVERIFY(QFileInfo(prefix.filePath("share/man/man1/quarrivale.1.gz")).isFile());
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // A PNG whose header gives the size: width and height after "IHDR".
            QFile icon(prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/quarrivale.png").arg(size)));
            QVERIFY(icon.open(QIODevice::ReadOnly));
            // The first 24 bytes hold the 8-byte signature, a 4-byte length, "IHDR" at 12, the
            // width at 16 and the height at 20.
            const QByteArray header = icon.read(24);
            QVERIFY(header.startsWith("\x89PNG") && header.mid(12, 4) == "IHDR");
            // Reads four bytes as a big-endian number: 00 00 01 00 gives 256. The casts to quint8
            // keep bytes from 0x80 up from turning negative where char is signed.
            const auto number = [&header](int at) {
                return (quint8(header[at]) << 24) | (quint8(header[at + 1]) << 16) | (quint8(header[at + 2]) << 8)
                    | quint8(header[at + 3]);
            };
            QCOMPARE(number(16), size);
            QCOMPARE(number(20), size);
        }
    }

    // The first yt-dlp on the PATH runs, so a current one the user installed
    // wins over Debian's; without one, Debian's runs.
    void youtubeDlLauncherRunsTheFirstYtDlpOnThePath_data()
    {
        QTest::addColumn<bool>("userHasOne");
        QTest::newRow("a yt-dlp of the user's first on the PATH") << true;
        QTest::newRow("none: Debian's") << false;
    }
    void youtubeDlLauncherRunsTheFirstYtDlpOnThePath()
    {
        // The script is written for both rows; whether its folder is on the PATH is what differs.
        QFETCH(bool, userHasOne);
        QTemporaryDir userBin;
        testsupport::WriteWholeFile(userBin.filePath(QStringLiteral("yt-dlp")),
                                    "#!/bin/sh\necho \"user's yt-dlp $*\"\n");
        // The launcher can run the script through the PATH only if it is executable, and the shell
        // has to be able to read it.
        QFile::setPermissions(userBin.filePath(QStringLiteral("yt-dlp")), QFile::ReadOwner | QFile::ExeOwner);
        const QString launcher = qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/ytdl/youtube-dl");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The colon is added together with the user's folder, because an empty entry in the PATH
        // would mean the current folder.
        environment.insert(QStringLiteral("PATH"),
                           (userHasOne ? userBin.path() + u':' : QString()) + QStringLiteral("/usr/bin:/bin"));
        run.setProcessEnvironment(environment);
        run.start(launcher, {QStringLiteral("--version")});
        QVERIFY(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        // The script echoes its arguments, so the expected text also proves that the launcher
        // passes --version on. Otherwise the output must start with a version of four, two and two
        // digits; the pattern has no end anchor, so more may follow.
        if (userHasOne)
            QCOMPARE(output, QStringLiteral("user's yt-dlp --version"));
        else
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}")).match(output).hasMatch(),
                     qPrintable(output));
    }

    void programCarriesItsVersion()
    {
        // GetFileVersionText gives a single space for a program without a version, so a missing
        // stamp fails the comparison too.
        QCOMPARE(GetFileVersionText(qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/quarrivale")),
                 QStringLiteral("1.3.0.0"));
    }
};

// The test class is declared in a source file, so moc's output for it has to be included below.
QUARRIVALE_CORE_TEST_MAIN(AppFolderTest)
#include "tst_app_folder.moc"
