/*
 * Runs ConsoleRun and the youtube-dl calls built on it against small fake programs, and checks the
 * captured text, the exit code and what is left running. A test describes a program as a list of
 * steps, installs it in the temporary folder or in the ytdl folder beside the tests, then either
 * takes the whole text from RunConsoleCapture or holds a ConsoleRun itself and waits for its
 * Finished signal. RunConsoleCapture is given the shared job, so a timer that fires during the run
 * can raise the job's stop or close flag.
 */
#include "core/base/ConsoleRun.h"
#include "core/base/Paths.h"
#include "core/job/JobControl.h"
#include "core/youtubedl/YoutubeDlRun.h"
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"
#include "FakeProgram.h"
#include "ProcessList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::ProcessAlive;
using testsupport::ResolveStreamAddress;
using testsupport::RunConsoleCapture;

using testsupport::FakeProgram;
// Lets a test's data table carry a FakeProgram in a column, which Qt Test stores by its meta type
// and QFETCH reads back.
Q_DECLARE_METATYPE(FakeProgram)

class ConsoleRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir scripts;
    JobControl job;
    // Joined without a separator, so it relies on GetAppFolder() ending in one.
    const QString ytdlFolder = GetAppFolder() + QStringLiteral("ytdl/");

    // Makes the folder first, since cleanup() has removed it after the test before.
    void InstallFakeYoutubeDl(const FakeProgram &program)
    {
        QDir().mkpath(ytdlFolder);
        program.InstallAs(ytdlFolder + QStringLiteral("youtube-dl"));
    }

    // The tests start the path this returns, not the name they passed in.
    QString Install(const FakeProgram &program, const QString &name)
    {
        return program.InstallAs(scripts.filePath(name));
    }

private slots:
    // Qt Test calls this before each row of a data table as well, so a stop or close flag raised
    // in one run cannot end the next one.
    void init() { job = JobControl(); }
    void cleanup() { QDir(ytdlFolder).removeRecursively(); }

    void capture_data()
    {
        QTest::addColumn<FakeProgram>("program");
        QTest::addColumn<QString>("captured");
        QTest::newRow("an address") << FakeProgram().Out(QStringLiteral("http://media.example/v.mp4\n"))
                                    << "http://media.example/v.mp4\n";
        QTest::newRow("nothing") << FakeProgram().Exit(3) << "";
        // 300 letters each, so both texts are longer than one 255-byte piece, and the whole
        // capture is 300 + 7 + 300 = 607 characters.
        const QString a(300, QLatin1Char('a')), b(300, QLatin1Char('b'));
        // One pipe for both keeps the order they were written in.
        QTest::newRow("both streams in order, over 255 bytes")
            << FakeProgram().Out(a).Err(QStringLiteral(" error ")).Out(b) << a + " error " + b;
        // One write comes in one read: the zero byte cuts the rest of it. (Two
        // writes that came in one read are cut alike; nothing tells them apart.)
        QTest::newRow("a zero byte cuts the rest of its read")
            << FakeProgram().OutBytes(QByteArray("abc\0defghi", 10)) << "abc";
        // The zero byte is the fourth byte, and with the 251 letters after it fills exactly 255
        // bytes. Those letters are dropped up to the end of that piece; "ghi" starts the next
        // piece and is kept, which gives "abcghi".
        QTest::newRow("a zero byte cuts no more than its 255 bytes")
            << FakeProgram().OutBytes(QByteArray("abc\0", 4) + QByteArray(251, 'd') + "ghi") << "abcghi";
        // UTF-8 here; on Windows the ANSI code page, as Python there prints.
        QTest::newRow("text in the system's encoding")
            << FakeProgram().OutBytes(QStringLiteral("Café").toLocal8Bit()) << QStringLiteral("Café");
    }
    void capture()
    {
        QFETCH(FakeProgram, program);
        QFETCH(QString, captured);
        QCOMPARE(RunConsoleCapture(Install(program, QStringLiteral("tool")), {}, scripts.path(), job), captured);
    }

    // What comes in a read after the one with the zero byte is kept: the
    // writer writes the rest only once the run has taken its first bytes.
    void zeroByteLeavesTheNextReadWhole()
    {
        // The writer holds back its second write only while this file is absent. One that was
        // already there would let both writes go out together and perhaps arrive in one read.
        const QString taken = scripts.filePath(QStringLiteral("taken"));
        QFile::remove(taken);
        ConsoleRun run;
        QSignalSpy finished(&run, &ConsoleRun::Finished);
        run.Start(FakeProgram::ProgramPath(QCoreApplication::applicationDirPath() + QStringLiteral("/console_writer")),
                  {QDir::toNativeSeparators(taken)}, scripts.path());
        // The run's own process; the run's handler of new output comes before
        // this one, so the bytes are taken when it is told.
        auto *process = run.findChild<QProcess *>();
        // The process has to be a child object of the run and to exist as soon as Start returns;
        // otherwise there is nothing to connect to below.
        QVERIFY(process);
        connect(process, &QProcess::readyReadStandardOutput, this, [&taken] {
            if (!QFileInfo::exists(taken))
                testsupport::WriteWholeFile(taken, "yes");
        });
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("abcghi"));
        QCOMPARE(run.ExitCode(), 0);
    }

    // A program that prints far more than any answer: memory stays bounded,
    // and the head and the tail (its last error) are kept.
    void endlessOutputIsBounded()
    {
        // The first line must survive in the kept head and the error in the kept tail, while the
        // long run of letters between them overflows both limits.
        const QString program = Install(FakeProgram()
                                            .Out(QStringLiteral("http://first.example/line\n"))
                                            .RepeatOut(200000, QString(1000, QLatin1Char('x')))
                                            .Out(QStringLiteral("\n"))
                                            .Err(QStringLiteral("ERROR: the last word\n")),
                                        QStringLiteral("chatty"));
        const QString captured = RunConsoleCapture(program, {}, scripts.path(), job);
        // The 16 characters are the only slack allowed beyond the two limits.
        QVERIFY(captured.size() <= CaptureHeadLimit + CaptureTailLimit + 16);
        QVERIFY(captured.startsWith(QStringLiteral("http://first.example/line\n")));
        QCOMPARE(YoutubeDlFailureReason(captured), QStringLiteral("the last word"));
    }

    void runsInTheWorkingFolder()
    {
        // The blanks in the folder's name show that the working folder is handed over whole. The
        // expected path has its links resolved, because the program reports its real working
        // folder and the temp path may lead through a link.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/with blanks XXXXXX"));
        const QString program = Install(FakeProgram().Out(QStringLiteral("${cwd}\n")), QStringLiteral("where"));
        QCOMPARE(RunConsoleCapture(program, {}, folder.path(), job),
                 QDir::toNativeSeparators(QFileInfo(folder.path()).canonicalFilePath()) + "\n");
    }

    // The exit code of a program that ended by itself, and -1 for one that
    // never started or was stopped.
    void exitCode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << "exit 0" << 0;
        QTest::newRow("a failure") << "exit 3" << 3;
#ifdef Q_OS_WIN
        // Windows' codes are 32 bits wide; elsewhere only the low 8 are kept.
        QTest::newRow("a large code") << "exit 9009" << 9009;
#endif
        QTest::newRow("never started") << "missing" << -1;
        QTest::newRow("stopped") << "stop" << -1;
    }
    void exitCode()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        // A row's text picks the program: "exit 9009" gives the code that follows its first five
        // characters, "stop" a program that marks its start and then sleeps, and "missing" a path
        // where nothing is installed.
        FakeProgram steps;
        const QString started = scripts.filePath(QStringLiteral("started"));
        QFile::remove(started);
        if (how == QLatin1String("stop"))
            steps.Write(started, QStringLiteral("yes")).Sleep(30);
        else if (how.startsWith(QLatin1String("exit ")))
            steps.Exit(how.mid(5).toInt());
        const QString program = how == QLatin1String("missing") ? scripts.filePath(QStringLiteral("missing"))
                                                                : Install(steps, QStringLiteral("ends"));
        ConsoleRun run;
        QSignalSpy finished(&run, &ConsoleRun::Finished);
        run.Start(program, {}, scripts.path());
        if (how == QLatin1String("stop")) {
            // Waits for the program's own mark, so that Stop meets a running program and not one
            // still being started.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 20000);
            run.Stop();
        }
        // wait() counts only signals that come while it runs. Finished therefore has to arrive
        // through the event loop, even for a program that never started, and must not be emitted
        // from within Start or Stop.
        QVERIFY(finished.wait(20000));
        QCOMPARE(run.ExitCode(), code);
    }

    void programThatCannotStartGivesEmptyText()
    {
        QCOMPARE(RunConsoleCapture(scripts.filePath(QStringLiteral("missing")), {}, scripts.path(), job), QString());
    }

    void stopEndsTheRunAndWhatItStarted()
    {
        const QString pidFile = scripts.filePath(QStringLiteral("child.pid"));
        const QString program = Install(FakeProgram().Out(QStringLiteral("started\n")).Child(60, pidFile).Sleep(60),
                                        QStringLiteral("hang"));
        // Stopped once its child runs (starting one takes a while under Wine).
        QTimer poll;
        // Waits for content and not just for the file, because the id is read from it after the
        // run.
        connect(&poll, &QTimer::timeout, [this, &pidFile] {
            if (QFileInfo(pidFile).size() > 0)
                job.stopRequested = true;
        });
        poll.start(20);
        QElapsedTimer clock;
        clock.start();
        // What the program printed before the stop is still returned.
        QCOMPARE(RunConsoleCapture(program, {}, scripts.path(), job), QStringLiteral("started\n"));
        // The program and its child sleep for 60 seconds, so an end within 10 can only come from
        // the stop.
        QVERIFY(clock.elapsed() < 10000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        // Tried repeatedly, since the system may need a moment to clear away the child after the
        // run has returned.
        QTRY_VERIFY(!ProcessAlive(child));
    }

    void closeCommandEndsTheRunToo()
    {
        const QString program = Install(FakeProgram().Sleep(60), QStringLiteral("hang2"));
        int ticks = 0;
        QTimer ticker;
        // Raises the close flag at the tenth tick, about 200 ms into the run. The ticks come only
        // if the wait inside RunConsoleCapture handles events; without that the flag would never
        // be raised.
        connect(&ticker, &QTimer::timeout, [this, &ticks] {
            if (++ticks == 10)
                job.closeRequested = true;
        });
        ticker.start(20);
        QCOMPARE(RunConsoleCapture(program, {}, scripts.path(), job), QString());
        QVERIFY(ticks >= 10); // the window kept handling its events
    }

    void linkReachesYoutubeDlLiterally()
    {
        // The link carries two shell command substitutions that would create this file. If a shell
        // ever read the link, the file would exist after the run.
        const QString marker = scripts.filePath(QStringLiteral("ran"));
        const QString link =
            QStringLiteral("http://www.youtube.com/watch?v=a&b|c<d>e^f%PATH%$(touch %1)`touch %1`\"q'").arg(marker);
        InstallFakeYoutubeDl(FakeProgram().Out(QStringLiteral("${argc}|${last}\n${cwd}\n")));
        const QString output = ResolveStreamAddress(link, job);
        // The fake prints how many arguments it got, the last of them and its working folder. The
        // two-argument arg() fills the link and the folder in one pass, so a percent sign followed
        // by a digit in the link could not be taken for a place to fill.
        QCOMPARE(output,
                 QStringLiteral("%1|%2\n%3\n")
                     .arg(DescriptionArguments(link, QStringLiteral("bestaudio/best")).size())
                     .arg(link, QDir::toNativeSeparators(QFileInfo(ytdlFolder).canonicalFilePath())));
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
        // The link given here looks like an option. It has to come last with "--" just before it,
        // so that youtube-dl takes it for an address.
        const QStringList arguments =
            DescriptionArguments(QStringLiteral("-v"), QStringLiteral("bestaudio/best"), browser);
        QCOMPARE(arguments.last(), QStringLiteral("-v"));
        QCOMPARE(arguments.at(arguments.size() - 2), QStringLiteral("--"));
        for (const char *option : {"--dump-single-json", "--no-playlist"})
            QVERIFY(arguments.contains(QLatin1String(option)));
        // Its warnings tell a stale youtube-dl; they come apart from the answer.
        QVERIFY(!arguments.contains(QStringLiteral("--no-warnings")));
        QCOMPARE(arguments.at(arguments.indexOf(QStringLiteral("--format")) + 1), QStringLiteral("bestaudio/best"));
        QCOMPARE(arguments.contains(QStringLiteral("--cookies-from-browser")), !browser.isEmpty());
        if (!browser.isEmpty())
            QCOMPARE(arguments.at(arguments.indexOf(QStringLiteral("--cookies-from-browser")) + 1), browser);

#ifdef Q_OS_WIN
        QSKIP("Asks the build machine's yt-dlp, which the Windows test run does not have");
#endif
        // yt-dlp accepts every option; with nothing to reach it reports an
        // error (or, without that browser here, fails to read its cookies),
        // never a usage message.
        const QString output = RunConsoleCapture(QStringLiteral("yt-dlp"),
                                                 DescriptionArguments(QStringLiteral("http://127.0.0.1:1/watch?v=x"),
                                                                      QStringLiteral("bestaudio/best"), browser),
                                                 scripts.path(), job);
        // Reading a browser's cookies can fail in its own way before any address is tried, so the
        // error word is required only without one.
        if (browser.isEmpty())
            QVERIFY2(output.contains(QStringLiteral("ERROR")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("no such option")) && !output.contains(QStringLiteral("usage:")),
                 qPrintable(output));
    }

    // The answer on standard output stays apart from what is said on
    // standard error, however the two interleave.
    void errorsKeptApartFromTheAnswer()
    {
        const QString program = Install(FakeProgram()
                                            .Out(QStringLiteral("{\"a\": "))
                                            .Err(QStringLiteral("WARNING: noise\n"))
                                            .Sleep(0.1)
                                            .Out(QStringLiteral("1}"))
                                            .Err(QStringLiteral("ERROR: the reason\n")),
                                        QStringLiteral("both"));
        ConsoleRun run;
        // Set before Start. Finished then carries standard output alone, and Errors() gives what
        // came on standard error; in the other runs here the two share one text.
        run.SeparateErrors();
        QSignalSpy finished(&run, &ConsoleRun::Finished);
        run.Start(program, {}, scripts.path());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("{\"a\": 1}"));
        QCOMPARE(run.Errors(), QStringLiteral("WARNING: noise\nERROR: the reason\n"));
    }

    void missingFolderOrProgramGivesAnErrorText()
    {
        const QString folder =
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/ytdl/"));
#ifdef Q_OS_WIN
        const QString program = folder + QStringLiteral("youtube-dl.exe");
#else
        const QString program = folder + QStringLiteral("youtube-dl");
#endif
        // The two causes are met in turn: first the folder is gone, then it is there but empty.
        // Each gives a text in the form of youtube-dl's own "ERROR: " lines.
        QDir(ytdlFolder).removeRecursively();
        QCOMPARE(ResolveStreamAddress(QStringLiteral("http://www.youtube.com/watch?v=x"), job),
                 QStringLiteral("ERROR: The folder %1 does not exist.\n").arg(folder));
        QDir().mkpath(ytdlFolder);
        QCOMPARE(ResolveStreamAddress(QStringLiteral("http://www.youtube.com/watch?v=x"), job),
                 QStringLiteral("ERROR: The program %1 cannot be found.\n").arg(program));
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated code has to be
// included below it.
QUARRIVALE_CORE_TEST_MAIN(ConsoleRunTest)
#include "tst_console_run.moc"
