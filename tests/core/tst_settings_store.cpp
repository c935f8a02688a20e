#include "core/settings/SettingsStore.h"
#include "CoreTestSupport.h"
#include "platform/RegistryStoreFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace {

// Runs the call and returns the message of the error it raised, or nothing.
template <typename Call>
QString ErrorOf(Call call)
{
    // Catches registry::Error alone; any other exception passes through and fails the test.
    try {
        call();
    } catch (const registry::Error &error) {
        return QString::fromUtf8(error.what());
    }
    // An empty text stands for success, so an error with an empty message would look the same.
    return {};
}
} // namespace

// QtTest runs the private slots as tests; a slot whose name ends in _data fills the rows for the
// slot it is named after, which then runs once per row.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and also before every data row, so no row sees the file of the row
    // before it.
    void init() { testsupport::RemoveSettings(); }

    void firstCallCreatesTheKey()
    {
        QVERIFY(!QFile::exists(testsupport::SettingsFilePath()));
        // Merely asking whether a value exists has to create the file, with no write needed.
        QVERIFY(!SettingsStore().Exists("edOutputDir"));
        QVERIFY(QFile::exists(testsupport::SettingsFilePath()));
    }

    void missingValuesGiveTheirDefaults()
    {
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), 1);
        QCOMPARE(SettingsStore().ReadString("cbLang"), QString());
        QCOMPARE(SettingsStore().ReadBool("CheckBox1"), false);
        // Falling back to a default must not store that default: the reads above leave no value
        // behind.
        QVERIFY(!SettingsStore().Exists("ComboBox1"));
    }

    void valuesRoundTrip_data()
    {
        // The rows use characters that mean something in the file: equals splits name from value,
        // a line break ends an entry, a backslash starts an escape. The text \x41 must come back
        // as those four characters, not as the letter A.
        QTest::addColumn<QString>("text");
        QTest::newRow("plain folder") << "/home/user/Music/";
        QTest::newRow("empty") << "";
        QTest::newRow("line breaks, equals, backslashes") << "a=b\\c\nd\re\tf\\x41";
        QTest::newRow("non-ASCII") << QStringLiteral("Müsik/Видео/音楽 ×");
        QTest::newRow("leading blanks and hash") << "  # not a comment";
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, text);
        SettingsStore().WriteString("edOutputDir", text);
        SettingsStore().WriteInteger("ComboBox1", -7);
        SettingsStore().WriteBool("CheckBox1", true);
        SettingsStore().WriteBool("cbxNotifyOnNewVersion", false);
        // For the empty row this is the telling check, since a missing text also reads as empty.
        QVERIFY(SettingsStore().Exists("edOutputDir"));
        QCOMPARE(SettingsStore().ReadString("edOutputDir"), text);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), -7);
        QCOMPARE(SettingsStore().ReadBool("CheckBox1"), true);
        QCOMPARE(SettingsStore().ReadBool("cbxNotifyOnNewVersion"), false);
    }

    void settingsFileThatIsALinkStaysALink()
    {
        // Writing by renaming a new file over the settings path would replace the link with a
        // plain file. The test demands that the link stays and that its target gets the new
        // content.
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("Quarrivale.conf"));
        testsupport::WriteWholeFile(target, "edOutputDir=sz:/old/\n");
        // QFile::link does not create the parent folder.
        QDir().mkpath(QFileInfo(testsupport::SettingsFilePath()).path());
        QVERIFY(QFile::link(target, testsupport::SettingsFilePath()));
        QCOMPARE(SettingsStore().ReadString(QStringLiteral("edOutputDir")), QStringLiteral("/old/"));
        SettingsStore().WriteString(QStringLiteral("edOutputDir"), QStringLiteral("/new/"));
        QVERIFY(QFileInfo(testsupport::SettingsFilePath()).isSymLink());
        QCOMPARE(SettingsStore().ReadString(QStringLiteral("edOutputDir")), QStringLiteral("/new/"));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("edOutputDir=sz:/new/"));
        // The target's folder must not keep a temporary file either; hidden names are listed too.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Quarrivale.conf")});
        // Removes the link, not its target; it would otherwise dangle once the temporary folder is
        // deleted at the end of the test.
        QFile::remove(testsupport::SettingsFilePath());
    }

    void nameStartingWithAHashSurvives()
    {
        // A line starting with a hash is a comment in the file, so such a name written as it
        // stands would be lost on the next read.
        SettingsStore().WriteString(QStringLiteral("#tag"), QStringLiteral("kept"));
        SettingsStore().WriteInteger(QStringLiteral("# spaced"), 3);
        QVERIFY(SettingsStore().Exists(QStringLiteral("#tag")));
        QCOMPARE(SettingsStore().ReadString(QStringLiteral("#tag")), QStringLiteral("kept"));
        QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("# spaced")), 3);
        // The file's own comment line is still a comment.
        QVERIFY(testsupport::ReadWholeFile(testsupport::SettingsFilePath()).startsWith("# Quarrivale settings"));
    }

    void writeReplacesAValueOfAnotherType()
    {
        SettingsStore().WriteString("ComboBox2", "five");
        // The type has to change with the value: a leftover text type would make the ReadInteger
        // below raise an error.
        SettingsStore().WriteInteger("ComboBox2", 5);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox2"), 5);
    }

    void booleansAreStoredAsOneOrZero()
    {
        SettingsStore().WriteBool("CheckBox1", true);
        QCOMPARE(SettingsStore().ReadInteger("CheckBox1"), 1);
        SettingsStore().WriteBool("CheckBox1", false);
        QCOMPARE(SettingsStore().ReadInteger("CheckBox1"), 0);
    }

    void anyNonZeroNumberReadsTrue()
    {
        testsupport::WriteSettingsFile("CheckBox1=dword:5\ncbxNotifyOnNewVersion=dword:-1\nFirstRun=dword:0\n");
        QVERIFY(SettingsStore().ReadBool("CheckBox1"));
        QVERIFY(SettingsStore().ReadBool("cbxNotifyOnNewVersion"));
        QVERIFY(!SettingsStore().ReadBool("FirstRun"));
    }

    void expandableTextIsReadUnexpanded()
    {
        // The file holds doubled backslashes, which read back as single ones, while the variable
        // between percent signs stays as written.
        testsupport::WriteSettingsFile("edOutputDir=expand_sz:%USERPROFILE%\\\\Music\\\\\n");
        QCOMPARE(SettingsStore().ReadString("edOutputDir"), QStringLiteral("%USERPROFILE%\\Music\\"));
    }

    void textEndsAtItsFirstZero()
    {
        // The escape takes exactly two hex digits. The D of Deutsch is a hex digit too, so a
        // greedier reader would see 00D, a carriage return, and not cut the text after English.
        testsupport::WriteSettingsFile("cbLang=sz:English\\x00Deutsch\n");
        QCOMPARE(SettingsStore().ReadString("cbLang"), QStringLiteral("English"));
    }

    void wrongTypeRaisesAnErrorNamingTheValue_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Selects the read to try: 0 for ReadInteger, 1 for ReadBool, anything else for
        // ReadString.
        QTest::addColumn<int>("reader");
        QTest::newRow("text read as number") << QByteArray("ComboBox1=sz:37\n") << 0;
        QTest::newRow("text read as yes-or-no") << QByteArray("ComboBox1=sz:1\n") << 1;
        QTest::newRow("number read as text") << QByteArray("ComboBox1=dword:37\n") << 2;
        QTest::newRow("number that is not one") << QByteArray("ComboBox1=dword:abc\n") << 0;
        // Eleven digits do not fit in 32 bits; the read must raise an error, not wrap or clamp.
        QTest::newRow("number out of range") << QByteArray("ComboBox1=dword:99999999999\n") << 0;
        QTest::newRow("unknown type") << QByteArray("ComboBox1=binary:0102\n") << 2;
    }
    void wrongTypeRaisesAnErrorNamingTheValue()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reader);
        testsupport::WriteSettingsFile(file);
        const QString error = ErrorOf([reader] {
            if (reader == 0)
                SettingsStore().ReadInteger("ComboBox1");
            else if (reader == 1)
                SettingsStore().ReadBool("ComboBox1");
            else
                SettingsStore().ReadString("ComboBox1");
        });
        // Also fails when no error was raised, because the text is then empty.
        QVERIFY2(error.contains(QStringLiteral("\"ComboBox1\"")), qPrintable(error));
        // Existence goes by name alone, so a value that cannot be read still counts as present.
        QVERIFY(SettingsStore().Exists("ComboBox1"));
    }

    void damagedFileNeverCrashes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QByteArray random(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        QRandomGenerator generator(20261215);
        for (char &byte : random)
            byte = static_cast<char>(generator.bounded(256));
        QTest::newRow("random bytes") << random;
        QTest::newRow("lines without equals or type") << QByteArray("ComboBox1\n=sz:x\nComboBox2=\nFirstRun=dword\n");
        // A backslash at the end of its line, an escape with one hex digit, and an escape letter
        // with no meaning.
        QTest::newRow("broken escapes") << QByteArray("cbLang=sz:abc\\\nedOutputDir=sz:\\x4\nCheckBox1=sz:\\q\n");
        QTest::newRow("huge line") << QByteArray("cbLang=sz:") + QByteArray(4 * 1024 * 1024, 'a');
        // The length is passed because the text starts with a NUL, where a plain C string would
        // end: 2 NULs, 19 characters, CR, LF and a last NUL make 22 with the 17 characters of the
        // entry counted.
        QTest::newRow("NUL bytes and CRLF") << QByteArray("\0\0ComboBox1=dword:3\r\n\0", 22);
    }
    void damagedFileNeverCrashes()
    {
        QFETCH(QByteArray, file);
        testsupport::WriteSettingsFile(file);
        for (const char *name : {"ComboBox1", "ComboBox2", "cbLang", "edOutputDir", "CheckBox1", "FirstRun"}) {
            // Either a value or a registry::Error is acceptable here, so both results are dropped;
            // a crash or another exception still fails the test.
            ErrorOf([name] { SettingsStore().ReadString(name); });
            ErrorOf([name] { SettingsStore().ReadInteger(name); });
        }
        // The store stays usable: a write succeeds and reads back.
        SettingsStore().WriteInteger("ComboBox2", 4);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox2"), 4);
    }

    void valuesOfUnknownTypeSurviveOtherWrites()
    {
        testsupport::WriteSettingsFile("Extra=binary:0102\nComboBox1=dword:3\n");
        SettingsStore().WriteInteger("ComboBox2", 4);
        // Looks at the raw file because the store has no reader for this type; the line must be
        // carried over unchanged when another value is written.
        QVERIFY(testsupport::ReadWholeFile(testsupport::SettingsFilePath()).contains("Extra=binary:0102\n"));
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), 3);
    }

    void failedWriteIsToldAndKeepsTheOldFile()
    {
        SettingsStore().WriteInteger("ComboBox1", 12);
        const QByteArray before = testsupport::ReadWholeFile(testsupport::SettingsFilePath());
        // A folder where the new file has to be written makes the write fail.
        const QString blocker = testsupport::SettingsFilePath() + QStringLiteral(".new-") + QString::number(::getpid());
        QVERIFY(QDir().mkpath(blocker));
        // One object is kept for the write and the question after it, since the failure is
        // reported through Problem() and not raised.
        SettingsStore store;
        store.WriteInteger("ComboBox2", 9);
        // Cleared before the checks, because a failing check returns at once and would leave the
        // folder behind.
        QDir(blocker).removeRecursively();
        QVERIFY2(store.Problem().InEnglish().contains(QStringLiteral("cannot be written")),
                 qPrintable(store.Problem().InEnglish()));
        QCOMPARE(testsupport::ReadWholeFile(testsupport::SettingsFilePath()), before);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), 12);
    }

    void writesLeaveNoTemporaryFiles()
    {
        for (int i = 0; i < 20; ++i)
            SettingsStore().WriteInteger("ComboBox1", i);
        const QDir folder(QFileInfo(testsupport::SettingsFilePath()).absolutePath());
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quarrivale.conf")});
    }

    // A store that cannot be used never stops the program: reads give the
    // defaults, writes are not kept (and never replace a file that could not
    // be read), and a person is told once, with the file and the reason.
    void unusableStoreGivesDefaultsAndIsToldOnce_data()
    {
        // These words must match the comparisons in the test; an unknown one would fall into its
        // last branch, a file in place of the folder.
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("told");
        QTest::newRow("file that cannot be read") << "file"
                                                  << "cannot be read: Permission denied";
        QTest::newRow("folder in place of the file") << "folder as file"
                                                     << "cannot be used: it is not a file";
        QTest::newRow("file in place of the folder") << "file as folder"
                                                     << "cannot be used: Not a directory";
    }

    void unusableStoreGivesDefaultsAndIsToldOnce()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, told);
        const QString file = testsupport::SettingsFilePath();
        const QString folder = QFileInfo(file).absolutePath();
        // Both values differ from the defaults, 12 against 1 and a path against empty, so a read
        // that got through would show.
        SettingsStore().WriteInteger("ComboBox1", 12);
        SettingsStore().WriteString("edOutputDir", "/kept/");
        const QByteArray before = testsupport::ReadWholeFile(testsupport::SettingsFilePath());
        if (blocked == "file") {
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        } else if (blocked == "folder as file") {
            // The file has to go first, as no folder can be made where a file stands.
            testsupport::RemoveSettings();
            QVERIFY(QDir().mkpath(file));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            testsupport::WriteWholeFile(folder, "not a folder");
        }

        // Declared outside the block because the listener holds a reference to it and the store
        // must go first.
        QStringList messages;
        {
            testsupport::FilePermissionsEnforced enforced;
            SettingsStore store;
            store.SetProblemListener([&messages](const Message &message) { messages << message.InEnglish(); });
            QVERIFY(!store.Exists("ComboBox1"));
            QCOMPARE(store.ReadInteger("ComboBox1"), 1);
            QCOMPARE(store.ReadBool("CheckBox1"), false);
            QCOMPARE(store.ReadString("edOutputDir"), QString());
            store.WriteInteger("ComboBox1", 3);
            store.WriteString("edOutputDir", "/lost/");
            // Still the default and not 3: a write that cannot reach the file is not remembered in
            // the object either.
            QCOMPARE(store.ReadInteger("ComboBox1"), 1);
            QCOMPARE(store.Problem().InEnglish(), messages.value(0));
        }
        // Seven calls met the blocked store, yet there is one message.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(file) && messages[0].contains(told)
                     && messages[0].contains(QStringLiteral("will not be kept")),
                 qPrintable(messages[0]));

        if (blocked == "file") {
            // Readable again, so the bytes can show that the two writes did not replace the file.
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QCOMPARE(testsupport::ReadWholeFile(testsupport::SettingsFilePath()), before);
        } else if (blocked == "folder as file") {
            QVERIFY(QDir(file).removeRecursively());
        } else {
            QVERIFY(QFile::remove(folder));
        }
    }

    // A folder that cannot be written still gives what its file holds.
    void readOnlyFolderReadsButToldAtTheFirstWrite()
    {
        SettingsStore().WriteInteger("ComboBox1", 12);
        const QString folder = QFileInfo(testsupport::SettingsFilePath()).absolutePath();
        // Files in the folder can still be opened, but no new one can be created beside them.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QStringList messages;
        {
            testsupport::FilePermissionsEnforced enforced;
            SettingsStore store;
            store.SetProblemListener([&messages](const Message &message) { messages << message.InEnglish(); });
            QCOMPARE(store.ReadInteger("ComboBox1"), 12);
            QVERIFY(messages.isEmpty());
            store.WriteInteger("ComboBox1", 3);
            store.WriteInteger("ComboBox2", 4);
            QCOMPARE(store.ReadInteger("ComboBox1"), 12);
        }
        // Restored before the remaining checks; without write permission the folder's file could
        // not be deleted for the next test.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(testsupport::SettingsFilePath())
                     && messages[0].contains(QStringLiteral("cannot be written: Permission denied")),
                 qPrintable(messages[0]));
    }

    void listenerSetLateHearsTheProblemAtOnce()
    {
        QVERIFY(QDir().mkpath(testsupport::SettingsFilePath()));
        SettingsStore store;
        // Meets the problem while nobody listens, so the store has to keep it for later.
        QCOMPARE(store.ReadInteger("ComboBox1"), 1);
        QStringList messages;
        store.SetProblemListener([&messages](const Message &message) { messages << message.InEnglish(); });
        QDir(testsupport::SettingsFilePath()).removeRecursively();
        QCOMPARE(messages, QStringList{store.Problem().InEnglish()});
        // Rules out that the comparison above merely matched two empty messages.
        QVERIFY(!store.Problem().IsEmpty());
    }

    // A program killed while it writes leaves the old file or the new one,
    // never a mix and never half of one.
    void killedWhileWritingLeavesOldOrNew()
    {
        // The writer program does not report this value; it must survive each of its rewrites of
        // the file.
        SettingsStore().WriteInteger("ComboBox1", 42);
        SettingsStore().WriteString("edOutputDir", "/first/");
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/settings_writer");
        for (int round = 0; round < 40; ++round) {
            // After one to six completed writes: while the writer waits, or
            // a moment into the next write.
            const int writes = round % 6 + 1;
            // Round 7 gives 7 % 6 + 1 = 2 writes and is odd, so the kill falls around the third
            // write. As 6 is even, even rounds wait after 1, 3 or 5 writes and odd ones go on
            // after 2, 4 or 6.
            const bool duringTheNext = round % 2 == 1;
            QProcess process;
            process.start(writer, {});
            for (int reported = 0; reported < writes; ++reported) {
                // A line may already be buffered, and waitForReadyRead waits for new data only, so
                // the buffer is asked first.
                QVERIFY(process.canReadLine() || process.waitForReadyRead(10000));
                QCOMPARE(process.readLine(), QByteArray("wrote\n"));
                // The letter lets the writer go on; it is held back after the last report when the
                // kill should find the writer waiting.
                if (reported + 1 < writes || duringTheNext)
                    process.write("g");
            }
            if (duringTheNext) {
                // Without a running event loop the letter stays in QProcess's buffer until this
                // call sends it.
                QVERIFY(process.waitForBytesWritten(10000));
                // A random pause below 3 milliseconds spreads the kills over different moments of
                // the write.
                QThread::usleep(QRandomGenerator::global()->bounded(0, 3000));
            }
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            // The writer must be gone before the file is judged.
            QVERIFY(process.waitForFinished(10000));

            SettingsStore store;
            QCOMPARE(store.ReadInteger("ComboBox1"), 42);
            const QString text = store.ReadString("edOutputDir");
            // Also guards text[0] below, since a failed comparison leaves the test.
            QCOMPARE(text.size(), 200000);
            // One write uses a single letter throughout, so a mix of two writes would show a
            // second letter.
            QCOMPARE(text, QString(text.size(), text[0]));
            // The last completed write, or the next when the kill came after it.
            const QChar last(u'a' + writes - 1);
            // After 2 writes the letter is b; c is accepted only if the writer was told to go on.
            QVERIFY2(text[0] == last || (duringTheNext && text[0] == QChar(last.unicode() + 1)),
                     qPrintable(QStringLiteral("%1 after %2 writes").arg(text[0]).arg(writes)));
            QVERIFY(store.Problem().IsEmpty());
        }
        // A killed writer may leave its unfinished new file beside the settings.
        QDir folder(QFileInfo(testsupport::SettingsFilePath()).absolutePath());
        for (const QString &left : folder.entryList({QStringLiteral("Quarrivale.conf.new-*")}, QDir::Files))
            folder.remove(left);
    }

    void storeFormatRoundTripsEveryByte()
    {
        registry::ValueMap values;
        std::string allBytes;
        // The counter is an int because an 8-bit one would wrap and never reach 256.
        for (int c = 0; c < 256; ++c)
            allBytes += static_cast<char>(c);
        values["every byte"].text = allBytes;
        // The name holds both the separator and a line break, so names need escaping as much as
        // values do.
        values["name=with\nbreak"].text = "x";
        const registry::ValueMap back = registry::ParseStore(registry::FormatStore(values));
        QCOMPARE(back.size(), values.size());
        QVERIFY(back.at("every byte").text == allBytes);
        QVERIFY(back.at("name=with\nbreak").text == "x");
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included below to supply its
// meta-object code.
QUARRIVALE_CORE_TEST_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
