/*
 * Checks the core helpers for progress, folders, text, files and processes against small inputs
 * with known answers. The table tests come in pairs: a slot ending in _data fills the rows, and Qt
 * Test then calls the slot of the same name once per row. Tests that write files make their own
 * temporary folder, which goes away with the test, so they don't depend on each other's files.
 * What they share is the default locale, set before the first test and put back by the one test
 * that changes it.
 */
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/Processes.h"
#include "core/base/ProgressHalf.h"
#include "core/base/Text.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>
#include <unistd.h>

using testsupport::WriteWholeFile;

class UtilitiesTest : public QObject {
    Q_OBJECT

private slots:
    // Two passes share one bar: the first fills its first half, the second
    // its second half, each counting in its own range.
    void twoPassesShareTheBar()
    {
        testsupport::RecordedProgress bar;
        ProgressHalf first(bar, false);
        first.SetMaximum(300);
        first.SetPosition(150);
        // The bar's range is twice the pass's own, 2 * 300 = 600, so a position in the first pass
        // can be handed on unchanged: 150 stays 150, a quarter of the bar.
        QCOMPARE(bar.maximum, 600);
        QCOMPARE(bar.position, 150);
        // A position past the pass's maximum is cut to it. Otherwise the first pass would run into
        // the half that belongs to the second.
        first.SetPosition(1000);
        QCOMPARE(first.Position(), 300);
        QCOMPARE(bar.position, 300);
        ProgressHalf second(bar, true);
        second.SetMaximum(300);
        // Setting the second pass's range already puts the bar at its middle: position 0 of this
        // pass is 300 + 0 of 600.
        QCOMPARE(bar.position, 300);
        second.SetPosition(300);
        QCOMPARE(bar.position, 600);
        // A length too large to double is kept within the bar's range.
        second.SetMaximum(std::numeric_limits<int>::max());
        // Doubling 2147483647 in an int would wrap round to a negative number, which a positive
        // maximum rules out.
        QVERIFY(bar.maximum > 0);
    }

    // Qt Test runs this slot once before the others, wherever it stands in the class. The sizes
    // expected below are written with a decimal point, so they can't depend on the locale of the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void foldersEndWithDelimiter()
    {
        // In the system's own form: what the user is shown and what outside programs are given.
        const auto folder = [](const QString &path) { return QDir::toNativeSeparators(path + QLatin1Char('/')); };
        QVERIFY(GetAppFolder().endsWith(QDir::separator()));
        QCOMPARE(GetAppFolder(), folder(QCoreApplication::applicationDirPath()));
        QCOMPARE(GetTempFolder(), folder(testsupport::IsolatedUserFolders::Root() + QStringLiteral("/tmp")));
        QCOMPARE(DocumentsFolder(), folder(testsupport::IsolatedUserFolders::Documents()));
        QVERIFY(QFileInfo(GetSystemFolder()).isDir());
    }

    void timeToSeconds_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("seconds");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("minute and two") << "00:01:02" << 62;
        QTest::newRow("three minutes twelve") << "00:03:12" << 192;
        QTest::newRow("ten hours") << "10:00:00" << 36000;
        QTest::newRow("fraction cut") << "01:00:00.99" << 3600;
        QTest::newRow("blanks around fields") << " 00 : 02 : 03.50 " << 123;
        QTest::newRow("further fields ignored") << "00:00:05:99" << 5;
        // Fields are counted from the left, as hours first. Two fields are therefore hours and
        // minutes, and 00:07 is 7 * 60 = 420 seconds, not 7.
        QTest::newRow("too few fields") << "00:07" << 420;
        QTest::newRow("not numbers") << "N/A" << 0;
        // Saturated, never overflowing: a stream's own text can hold anything.
        QTest::newRow("hours beyond int") << "99999999:00:00" << std::numeric_limits<int>::max();
        // A number of hours that can't be read at all counts as 0, unlike the row above: 99999999
        // can be read, and its seconds are then held at the largest int.
        QTest::newRow("hours beyond 64 bits") << "99999999999999999999999:00:00" << 0;
        QTest::newRow("seconds 1e10") << "00:00:1e10" << std::numeric_limits<int>::max();
        // The lower bound is the largest int with its sign turned, one above the smallest int, so
        // the range is the same on both sides of zero.
        QTest::newRow("seconds -1e300") << "00:00:-1e300" << std::numeric_limits<int>::min() + 1;
        QTest::newRow("seconds nan") << "00:00:nan" << 0;
        QTest::newRow("seconds inf") << "00:00:inf" << std::numeric_limits<int>::max();
    }
    void timeToSeconds()
    {
        QFETCH(QString, time);
        QFETCH(int, seconds);
        QCOMPARE(TimeToSeconds(time), seconds);
    }

    void extractBetween_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("result");
        QTest::newRow("duration line") << "  Duration: 00:03:12.45, start: 0.000000, bitrate: 128 kb/s"
                                       << "Duration: "
                                       << ", "
                                       << "00:03:12.45";
        QTest::newRow("short time") << "time=00:01 bitrate="
                                    << "time="
                                    << " bitrate="
                                    << "00:01";
        QTest::newRow("no start marker") << "Duration: 1, "
                                         << "time="
                                         << ", "
                                         << "";
        // The end marker is there, but before the start marker. Only what follows the start
        // counts, so nothing is found.
        QTest::newRow("no end after start") << ", time=00:01"
                                            << "time="
                                            << ", "
                                            << "";
        QTest::newRow("markers touch") << "ab"
                                       << "a"
                                       << "b"
                                       << "";
        QTest::newRow("case matters") << "TIME=1 x"
                                      << "time="
                                      << " "
                                      << "";
        // The first ] stands before the [. A search for the end from the beginning of the text
        // would stop there and miss the 1.
        QTest::newRow("end searched after start only") << "x]a[1]"
                                                       << "["
                                                       << "]"
                                                       << "1";
    }
    void extractBetween()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, result);
        QCOMPARE(ExtractBetween(text, start, end), result);
    }

    void lastLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        // CR, LF and CR LF each end one line, and the break at the very end adds no empty line.
        // The last three lines are thus d, c and b, each written back with CR LF.
        QTest::newRow("mixed breaks, newest first") << "a\rb\r\nc\nd\n" << 3 << "d\r\nc\r\nb\r\n";
        QTest::newRow("one line") << "only" << 3 << "only\r\n";
        QTest::newRow("empty") << "" << 3 << "";
        QTest::newRow("empty line inside counts") << "a\n\nb" << 2 << "b\r\n\r\n";
        QTest::newRow("NUL ends the text")
            << QStringLiteral("a\nb") + QChar(0) + QStringLiteral("\nc") << 3 << "b\r\na\r\n";
        QTest::newRow("FFmpeg progress in CRs") << "frame=1\rframe=2\rframe=3\r" << 1 << "frame=3\r\n";
    }
    void lastLines()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, result);
        QCOMPARE(LastLines(text, count), result);
    }

    void formatByteSize_data()
    {
        QTest::addColumn<qint32>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 bytes";
        // A unit is left only above 1024 of it, not at 1024: 1024 stays in bytes, and 1025 / 1024
        // = 1.001 is shown as 1 KB. The same edge is tried at KB and MB.
        QTest::newRow("1024") << 1024 << "1024 bytes";
        QTest::newRow("1025") << 1025 << "1 KB";
        QTest::newRow("1536") << 1536 << "1.5 KB";
        QTest::newRow("1048576") << 1048576 << "1024 KB";
        QTest::newRow("1048577") << 1048577 << "1 MB";
        QTest::newRow("five million") << 5000000 << "4.77 MB";
        QTest::newRow("1073741824") << 1073741824 << "1024 MB";
        QTest::newRow("1073741825") << 1073741825 << "1 GB";
        QTest::newRow("largest") << 2147483647 << "2 GB";
        // 1023999 / 1024 = 999.999 rounds up to 1000, which must appear without a thousands
        // separator.
        QTest::newRow("no grouping") << 1023999 << "1000 KB";
    }
    void formatByteSize()
    {
        QFETCH(qint32, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatByteSize(bytes), text);
    }

    void formatByteSizeUsesTheUsersDecimalMark()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = FormatByteSize(5000000);
        // The locale goes back before the comparison, because a failing QCOMPARE leaves the
        // function at once and the tests after it would then run with German numbers.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, QStringLiteral("4,77 MB"));
    }

    void fileSize()
    {
        QTemporaryDir dir;
        // A missing file gives -1, so that it can be told from an empty one, which gives 0.
        QCOMPARE(GetFileSize64(dir.filePath("missing")), qint64(-1));
        WriteWholeFile(dir.filePath("empty"), {});
        QCOMPARE(GetFileSize64(dir.filePath("empty")), qint64(0));
        WriteWholeFile(dir.filePath("some"), QByteArray(5001, 'x'));
        QCOMPARE(GetFileSize64(dir.filePath("some")), qint64(5001));
    }

    void forceDeleteFile()
    {
        QTemporaryDir dir;
        const QString readOnly = dir.filePath("read-only file");
        WriteWholeFile(readOnly, "data");
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
        QVERIFY(ForceDeleteFile(readOnly));
        QVERIFY(!QFile::exists(readOnly));
        // A file that isn't there counts as deleted: the result says whether the path is free, not
        // whether something was removed.
        QVERIFY(ForceDeleteFile(dir.filePath("never there")));
    }

    void forceDeleteFileReportsAFileThatStays()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        const QString file = dir.filePath("locked/file");
        WriteWholeFile(file, "data");
#ifdef Q_OS_WIN
        // Windows keeps a file that another program holds open without
        // letting it be deleted.
        QFile holder(file);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        QVERIFY(!ForceDeleteFile(file));
        holder.close();
#else
        // On Unix, removing a file needs write permission for its folder, not for the file, so
        // it's the folder that is locked.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            testsupport::FilePermissionsEnforced enforced;
            QVERIFY(!ForceDeleteFile(file));
        }
        // The folder must be writable again before the test ends, or QTemporaryDir couldn't remove
        // the file inside it.
        QFile::setPermissions(dir.filePath("locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
        QVERIFY(QFile::exists(file));
    }

    void loadFileAsTextKeepsEveryByte()
    {
        QTemporaryDir dir;
        QCOMPARE(LoadFileAsText(dir.filePath("missing")), QByteArray());
        // The length is given because the text holds a NUL: without it, QByteArray would stop
        // after 23 of the 30 bytes.
        QByteArray bytes("Duration: 00:00:01.00\r\n\0\xff\xfe end", 30);
        WriteWholeFile(dir.filePath("log"), bytes);
        QCOMPARE(LoadFileAsText(dir.filePath("log")), bytes);
    }

    void loadFileAsTextWhileAnotherWriterHoldsTheFile()
    {
        QTemporaryDir dir;
        QFile writer(dir.filePath("growing.txt"));
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("first part ");
        // QFile buffers what is written, so another reader sees the text only after the flush. The
        // writer stays open during both reads.
        writer.flush();
        QCOMPARE(LoadFileAsText(writer.fileName()), QByteArray("first part "));
        writer.write("second part");
        writer.flush();
        QCOMPARE(LoadFileAsText(writer.fileName()), QByteArray("first part second part"));
    }

    void versionOfAFileWithoutOne()
    {
        QTemporaryDir dir;
        WriteWholeFile(dir.filePath("plain"), QByteArray("QuarrivaleFileVersion=not.a.version\0", 37));
        // The marker is in the file, but what follows it is no version in digits. The answer for
        // "no version" is one blank, not an empty string, and it's the same for a missing file.
        QCOMPARE(GetFileVersionText(dir.filePath("plain")), QStringLiteral(" "));
        QCOMPARE(GetFileVersionText(dir.filePath("missing")), QStringLiteral(" "));
        QCOMPARE(GetFileVersionText(QStringLiteral(QUARRIVALE_FAKE_PROGRAM)), QStringLiteral(" "));
    }

    void killProcessesByPathEndsOnlyThatProgram()
    {
        QTemporaryDir dir;
        const testsupport::FakeProgram waiting = testsupport::FakeProgram().Sleep(60);
        const QString copy = waiting.InstallAs(dir.filePath(QStringLiteral("ffmpeg")));
        const QString other = waiting.InstallAs(dir.filePath(QStringLiteral("other")));

        QProcess first, second, elsewhere;
        first.start(copy, {});
        second.start(copy, {});
        elsewhere.start(other, {});
        // All three must be running before the call, or a copy that started later would outlive it
        // and the waits below would fail.
        QVERIFY(first.waitForStarted() && second.waitForStarted() && elsewhere.waitForStarted());

        KillProcessesByPath(copy);

        QVERIFY(first.waitForFinished(5000));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(elsewhere.state(), QProcess::Running);
        // The program that was spared is ended here and waited for, so that no process is left
        // when its QProcess and the folder go away.
        elsewhere.kill();
        elsewhere.waitForFinished();
    }

    void killProcess()
    {
        QTemporaryDir dir;
        QProcess child;
        child.start(testsupport::FakeProgram().Sleep(60).InstallAs(dir.filePath(QStringLiteral("waiting"))), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(KillProcess(child.processId()));
        QVERIFY(child.waitForFinished(5000));
        // 0 is what QProcess gives as the id when nothing runs. On Unix, a signal sent to process
        // 0 reaches the caller's whole process group, here the test itself, so it has to be
        // refused.
        QVERIFY(!KillProcess(0));
    }
};

QUARRIVALE_CORE_TEST_MAIN(UtilitiesTest)
#include "tst_utilities.moc"
