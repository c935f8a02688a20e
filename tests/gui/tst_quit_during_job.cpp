#include "MediaSupport.h"
#include "TestHttpServer.h"
#include "TestSupport.h"

#include "core/EncoderRun.h"
#include "core/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::TestHttpServer;

namespace {

const int Mp3Profile = 37;
const int SlowWebmProfile = 49;
// A quitting program that spins grows by a gigabyte in seconds; one that
// ends as it should never comes near this.
const qint64 MemoryBoundKiB = 400 * 1024;
const int ExitLimitMs = 15000;

QString PidFile()
{
    return GetTempFolder() + QStringLiteral("youtube-dl.pid");
}

qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

// Closing the program while its job runs, through the real event loop of a
// separate process: the process ends, leaves no child and no file, and its
// memory stays bounded meanwhile.
class QuitDuringJobTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QByteArray clip;

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(testsupport::InstallRealEncoder());
        clip = testsupport::SmallClip(work.path());
        QVERIFY(!clip.isEmpty());
    }

    void quits_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("method");
        for (const char *phase : {"title", "youtube-dl", "transfer", "conversion"}) {
            for (const char *method : {"close", "exit"})
                QTest::addRow("%s, %s", method, phase) << QString::fromLatin1(phase) << QString::fromLatin1(method);
        }
    }
    void quits()
    {
        QFETCH(QString, phase);
        QFETCH(QString, method);
        QFile::remove(PidFile());
        QDir(GetJobTempFolder()).removeRecursively();
        const QString outputFolder = work.filePath(QStringLiteral("out-%1-%2/").arg(phase, method));
        QVERIFY(QDir().mkpath(outputFolder));

        TestHttpServer server;
        TestHttpServer::Response page;
        page.body = "<html><head><title>My Clip - YouTube</title></head></html>";
        page.stallBeforeHeadersMs = phase == QLatin1String("title") ? 1500 : 0;
        server.Route(QStringLiteral("/watch?v=clip01"), page);
        TestHttpServer::Response stream;
        stream.body = clip;
        if (phase == QLatin1String("transfer")) {
            stream.pieces.assign(clip.size() / 4096 + 1, 4096);
            stream.pauseBetweenPiecesMs = 100;
        }
        server.Route(QStringLiteral("/clip.mp4"), stream);
        const QString youtubeDl = GetAppFolder() + QStringLiteral("ytdl/youtube-dl");
        testsupport::WriteWholeFile(
            youtubeDl, QStringLiteral("#!/bin/sh\necho $$ > '%1'\n%2echo '%3'\n")
                           .arg(PidFile(), phase == QLatin1String("youtube-dl") ? QStringLiteral("sleep 30\n") : QString(),
                                server.Url(QStringLiteral("/clip.mp4")))
                           .toUtf8());
        QFile::setPermissions(youtubeDl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("http_proxy"), server.ProxyAddress());
        environment.remove(QStringLiteral("no_proxy"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int profile = phase == QLatin1String("conversion") ? SlowWebmProfile : Mp3Profile;
        program.start(GetAppFolder() + QStringLiteral("quit_during_job_driver"),
                      {phase, method, outputFolder, QString::number(profile)});
        QVERIFY(program.waitForStarted());

        qint64 peakKiB = 0;
        QElapsedTimer clock;
        clock.start();
        while (program.state() != QProcess::NotRunning && clock.elapsed() < ExitLimitMs && peakKiB < MemoryBoundKiB) {
            peakKiB = std::max(peakKiB, ResidentKiB(program.processId()));
            program.waitForFinished(20);
        }
        const bool ended = program.state() == QProcess::NotRunning;
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms, %2 KiB").arg(clock.elapsed()).arg(peakKiB)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().contains("closing"));
        QVERIFY2(peakKiB < MemoryBoundKiB, qPrintable(QString::number(peakKiB)));

        QVERIFY(!testsupport::ProcessInFileAlive(PidFile()));
        QVERIFY(!testsupport::EncoderRunning());
        if (phase == QLatin1String("title"))
            QVERIFY(!QFileInfo::exists(PidFile()));
        QCOMPARE(QDir(outputFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Only the conversion log of a conversion may stay, for a look at what FFmpeg said.
        QStringList left = QDir(GetJobTempFolder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("conversion_output1.txt"));
        QCOMPARE(left, QStringList());
    }
};

QUARRIVALE_TEST_MAIN(QuitDuringJobTest)
#include "tst_quit_during_job.moc"
