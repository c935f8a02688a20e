#include "CoreTestSupport.h"

#include "core/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {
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
        QTest::newRow("installed") << installed.path();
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
        const QByteArray header = wav.read(12);
        QVERIFY(header.startsWith("RIFF") && header.endsWith("WAVE"));
        QVERIFY(sound.size() < 200 * 1024);

        // youtube-dl is the system's yt-dlp under the expected name.
        const QFileInfo ytdl(app.filePath("ytdl/youtube-dl"));
        QVERIFY(ytdl.isSymLink());
        QCOMPARE(QFileInfo(ytdl.symLinkTarget()).fileName(), QStringLiteral("yt-dlp"));
        QVERIFY(!RunAndRead(ytdl.filePath(), {QStringLiteral("--version")}).isEmpty());

        // FFmpeg is a copy of its own, so ending our encoder by path ends no other FFmpeg.
        const QFileInfo ffmpeg(app.filePath("ffmpeg/ffmpeg"));
        QVERIFY(ffmpeg.isFile() && !ffmpeg.isSymLink() && ffmpeg.isExecutable());
        QVERIFY(RunAndRead(ffmpeg.filePath(), {QStringLiteral("-hide_banner"), QStringLiteral("-version")})
                    .startsWith(QStringLiteral("ffmpeg version")));
    }

    void programCarriesItsVersion()
    {
        QCOMPARE(GetFileVersionText(qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/quarrivale")),
                 QStringLiteral("1.3.0.0"));
    }
};

QUARRIVALE_CORE_TEST_MAIN(AppFolderTest)
#include "tst_app_folder.moc"
