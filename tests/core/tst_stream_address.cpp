/*
 * Runs small shell scripts as real child processes and compares the text captured from them, then
 * checks the arguments built for yt-dlp and the way a link reaches a youtube-dl program. Most
 * tests write a script into a shared temporary folder and pass it to RunConsoleCapture, which
 * blocks until the program ends or a flag in the shared job is set. Tests of ResolveStreamAddress
 * instead work on the ytdl folder beneath the application folder, with a fake program in it or
 * with nothing there. The job is renewed before each test and the ytdl folder deleted after it, so
 * neither carries over.
 */
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"
#include "ProcessList.h"

#include "core/JobControl.h"
#include "core/StreamAddress.h"
#include "core/Paths.h"

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::ProcessAlive;
using testsupport::ResolveStreamAddress;
using testsupport::RunConsoleCapture;

namespace {
// Writes an executable shell script and returns its path.
QString WriteScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    // Closing flushes the text and gives up the write handle; Linux refuses to execute a file that
    // is still open for writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
} // namespace

class StreamAddressTest : public QObject {
    Q_OBJECT

    QTemporaryDir scripts;
    JobControl job;
    // Joined without a separator, so GetAppFolder() has to end in a slash. The whole folder is
    // deleted after each test.
    const QString ytdlFolder = GetAppFolder() + QStringLiteral("ytdl/");

    void InstallFakeYoutubeDl(const QByteArray &body)
    {
        QDir().mkpath(ytdlFolder);
        QFile::remove(ytdlFolder + QStringLiteral("youtube-dl"));
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(!WriteScript(ytdlFolder + QStringLiteral("youtube-dl"), body).isEmpty());
    }

private slots:
    // Runs before each data row too. A stop or close flag left set by one test would otherwise end
    // the next run early.
    void init() { job = JobControl(); }
    void cleanup() { QDir(ytdlFolder).removeRecursively(); }

    void capture_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("captured");
        QTest::newRow("an address") << QByteArray("echo http://media.example/v.mp4\n")
                                    << "http://media.example/v.mp4\n";
        QTest::newRow("nothing") << QByteArray("exit 3\n") << "";
        const QString a(300, QLatin1Char('a')), b(300, QLatin1Char('b'));
        // printf pads a zero to 300 digits and tr turns them into letters, so 300 + 7 + 300 = 607
        // characters are expected. The pauses keep the writes to the two streams apart, so that
        // their order can be told.
        QTest::newRow("both streams in order, over 255 bytes")
            << QByteArray("printf '%0300d' 0 | tr 0 a\nsleep 0.2\nprintf ' error ' >&2\nsleep 0.2\nprintf '%0300d' 0 | tr 0 b\n")
            << a + " error " + b;
        // The first chunk is the 7 bytes abc, zero, def, of which abc remains. The pause makes ghi
        // a chunk of its own; read together with the first, it would be cut off as well.
        QTest::newRow("a zero byte cuts its chunk") << QByteArray("printf 'abc\\000def'\nsleep 0.3\nprintf 'ghi'\n") << "abcghi";
        QTest::newRow("UTF-8 text") << QByteArray("printf 'Caf\\303\\251'\n") << QStringLiteral("Café");
    }
    void capture()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, captured);
        const QString program = WriteScript(scripts.filePath(QStringLiteral("tool")), script);
        QCOMPARE(RunConsoleCapture(program, {}, scripts.path(), job), captured);
    }

    // A program that prints far more than any answer: memory stays bounded,
    // and the head and the tail (its last error) are kept.
    void endlessOutputIsBounded()
    {
        const QString program = WriteScript(scripts.filePath(QStringLiteral("chatty")),
                                            "echo 'http://first.example/line'\n"
                                            "head -c 200000000 /dev/zero | tr '\\000' 'x'\n"
                                            "echo\necho 'ERROR: the last word' >&2\n");
        const QString captured = RunConsoleCapture(program, {}, scripts.path(), job);
        // The program prints some 200 million bytes; the result may exceed the two limits by no
        // more than 16 characters.
        QVERIFY(captured.size() <= CaptureHeadLimit + CaptureTailLimit + 16);
        QVERIFY(captured.startsWith(QStringLiteral("http://first.example/line\n")));
        // The bare echo in the script ends the long line of x, so the error starts on a line of
        // its own.
        QCOMPARE(YoutubeDlFailureReason(captured), QStringLiteral("the last word"));
    }

    void runsInTheWorkingFolder()
    {
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/with blanks XXXXXX"));
        const QString program = WriteScript(scripts.filePath(QStringLiteral("where")), "pwd\n");
        // The canonical path is expected because the temporary folder may be reached through a
        // symbolic link, which pwd can show resolved.
        QCOMPARE(RunConsoleCapture(program, {}, folder.path(), job), QFileInfo(folder.path()).canonicalFilePath() + "\n");
    }

    void programThatCannotStartGivesEmptyText()
    {
        QCOMPARE(RunConsoleCapture(scripts.filePath(QStringLiteral("missing")), {}, scripts.path(), job), QString());
    }

    void stopEndsTheRunAndWhatItStarted()
    {
        const QString pidFile = scripts.filePath(QStringLiteral("child.pid"));
        // The process number is written before "started" is printed, so once that text is captured
        // the file is complete. The wait keeps the shell alive with its child.
        const QString program = WriteScript(scripts.filePath(QStringLiteral("hang")),
                                            "sleep 60 &\necho $! > '" + pidFile.toUtf8() + "'\necho started\nwait\n");
        // Fires only if the blocking call below keeps handling events.
        QTimer::singleShot(300, [this] { job.stopRequested = true; });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(RunConsoleCapture(program, {}, scripts.path(), job), QStringLiteral("started\n"));
        QVERIFY(clock.elapsed() < 10000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        // Polled, because the child may vanish slightly later than the run returns.
        QTRY_VERIFY(!ProcessAlive(child));
    }

    void closeCommandEndsTheRunToo()
    {
        // With exec the sleep replaces the shell, so the process to be ended is the program
        // itself.
        const QString program = WriteScript(scripts.filePath(QStringLiteral("hang2")), "exec sleep 60\n");
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [this, &ticks] {
            // Ten ticks of 20 ms set the flag after about 200 ms.
            if (++ticks == 10)
                job.closeRequested = true;
        });
        ticker.start(20);
        QCOMPARE(RunConsoleCapture(program, {}, scripts.path(), job), QString());
        QVERIFY(ticks >= 10); // the window kept handling its events
    }

    void linkReachesYoutubeDlLiterally()
    {
        const QString marker = scripts.filePath(QStringLiteral("ran"));
        // Both %1 marks become the marker path, so a shell that expanded either the $( ) or the
        // backquotes would create that file.
        const QString link = QStringLiteral("http://www.youtube.com/watch?v=a&b|c<d>e^f%PATH%$(touch %1)`touch %1`\"q'")
                                 .arg(marker);
        // The loop leaves the last argument in $last; the script then prints the argument count,
        // that argument and its working folder.
        InstallFakeYoutubeDl("for last; do :; done\nprintf '%s|%s\\n' \"$#\" \"$last\"\npwd\n");
        const QString output = ResolveStreamAddress(link, job);
        // Link and folder go in with one arg() call, so a percent sequence inside the link is not
        // taken for a place mark.
        QCOMPARE(output, QStringLiteral("%1|%2\n%3\n")
                             .arg(DescriptionArguments(link, QStringLiteral("bestaudio/best")).size())
                             .arg(link, QFileInfo(ytdlFolder).canonicalFilePath()));
        QVERIFY(!QFile::exists(marker));
    }

    void argumentsAskForTheDescription_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::newRow("no cookies") << "";
        QTest::newRow("a browser's cookies") << "firefox";
    }
    void argumentsAskForTheDescription()
    {
        QFETCH(QString, browser);
        // A link that looks like an option shows why "--" must stand right before it: what follows
        // is then no longer read as an option.
        const QStringList arguments = DescriptionArguments(QStringLiteral("-v"), QStringLiteral("bestaudio/best"), browser);
        QCOMPARE(arguments.last(), QStringLiteral("-v"));
        QCOMPARE(arguments.at(arguments.size() - 2), QStringLiteral("--"));
        for (const char *option : {"--dump-single-json", "--no-playlist", "--no-warnings"})
            QVERIFY(arguments.contains(QLatin1String(option)));
        // Were the option missing, indexOf would give -1 and the first argument would be compared
        // instead.
        QCOMPARE(arguments.at(arguments.indexOf(QStringLiteral("--format")) + 1), QStringLiteral("bestaudio/best"));
        QCOMPARE(arguments.contains(QStringLiteral("--cookies-from-browser")), !browser.isEmpty());
        if (!browser.isEmpty())
            QCOMPARE(arguments.at(arguments.indexOf(QStringLiteral("--cookies-from-browser")) + 1), browser);

        // yt-dlp accepts every option; with nothing to reach it reports an
        // error (or, without that browser here, fails to read its cookies),
        // never a usage message.
        const QString output = RunConsoleCapture(
            QStringLiteral("yt-dlp"),
            DescriptionArguments(QStringLiteral("http://127.0.0.1:1/watch?v=x"), QStringLiteral("bestaudio/best"), browser),
            scripts.path(), job);
        // An empty capture, which is what a program that cannot start gives, fails here.
        if (browser.isEmpty())
            QVERIFY2(output.contains(QStringLiteral("ERROR")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("no such option")) && !output.contains(QStringLiteral("usage:")),
                 qPrintable(output));
    }

    // The answer on standard output stays apart from what is said on
    // standard error, however the two interleave.
    void errorsKeptApartFromTheAnswer()
    {
        const QString program = WriteScript(scripts.filePath(QStringLiteral("both")),
                                            "printf '{\"a\": '\necho 'WARNING: noise' >&2\nsleep 0.1\nprintf '1}'\n"
                                            "echo 'ERROR: the reason' >&2\n");
        ConsoleRun run;
        // Set before Start, so that the two streams are apart from the first byte.
        run.SeparateErrors();
        // The spy is connected before the start, so the signal cannot be missed.
        QSignalSpy finished(&run, &ConsoleRun::Finished);
        run.Start(program, {}, scripts.path());
        QVERIFY(finished.wait(10000));
        // The two halves of the answer join without the warning printed between them.
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("{\"a\": 1}"));
        QCOMPARE(run.Errors(), QStringLiteral("WARNING: noise\nERROR: the reason\n"));
    }

    void missingFolderOrProgramGivesAnErrorText()
    {
        QDir(ytdlFolder).removeRecursively();
        const QString noFolder = ResolveStreamAddress(QStringLiteral("http://www.youtube.com/watch?v=x"), job);
        // The text must not begin like an address, or a caller could take the error for a stream.
        QVERIFY(!noFolder.isEmpty() && !noFolder.startsWith(QStringLiteral("http")));
        QDir().mkpath(ytdlFolder);
        const QString noProgram = ResolveStreamAddress(QStringLiteral("http://www.youtube.com/watch?v=x"), job);
        QVERIFY(!noProgram.isEmpty() && !noProgram.startsWith(QStringLiteral("http")));
    }
};

// The class is defined in a .cpp file, so the moc output is included below, after the definition
// it needs.
QUARRIVALE_CORE_TEST_MAIN(StreamAddressTest)
#include "tst_stream_address.moc"
