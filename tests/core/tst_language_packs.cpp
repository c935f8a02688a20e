/*
 * Checks the path of a language pack from raw bytes to the text a user sees. Small packs are
 * written to a temporary folder and read back through the INI reader and the language lookup,
 * which must agree with each other. Further tests cover listing packs by name, putting a version
 * or other values into a text, and packs that are huge or no text at all. Finally the built-in
 * catalogue of texts is held against the packs in the application's folder and their sources,
 * which two environment variables locate.
 */
#include "core/encoder/EncoderRun.h"
#include "core/net/StreamTransfer.h"
#include "core/text/IniReader.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

namespace {
// A marker that no pack contains as a value, so a result of "DEFAULT" means that the key was not
// found, while an empty result means that it is there without text.
const QString Default = QStringLiteral("DEFAULT");

// The slash at the end is needed, as callers append the file name directly.
QString LanguagesShippedIn(const QString &appFolder)
{
    return appFolder + QStringLiteral("/Langs/");
}

// The keys that a pack's "Language" section spells out, as written.
QStringList KeysWrittenIn(const QString &utf8Source)
{
    // Reads the file by itself instead of through the lookup, since the test needs the keys' order
    // and any duplicates, which a lookup by key cannot show. A file that cannot be opened gives an
    // empty list, which then fails the comparison.
    QFile file(utf8Source);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    bool inLanguage = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Any line that starts with a bracket ends the section before it, so keys of other
        // sections are left out. Of "sMex1=a = b" only the part before the first equals sign is
        // taken.
        if (trimmed.startsWith(u'['))
            inLanguage = trimmed == QStringLiteral("[Language]");
        else if (inLanguage && trimmed.contains(u'='))
            keys << trimmed.section(u'=', 0, 0).trimmed();
    }
    return keys;
}

// Window texts come first, then messages. The order matters: shippedPacks() expects the keys in
// the packs' sources in just this sequence.
QList<LanguageText> AllTexts()
{
    return WindowTexts() + MessageTexts();
}
} // namespace

class LanguagePacksTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Writes a pack into the shared temporary folder and returns its path. Rows reuse the same
    // name, each replacing the file of the row before.
    QString Write(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        testsupport::WriteWholeFile(path, content);
        return path;
    }

private slots:
    void readsValuesByTheProfileRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString sMex1 = QStringLiteral("sMex1");
        const QString row1 = QStringLiteral("Form1.Label1.Caption");
        // Longer than the 2047 characters that a value may have, for the two rows that test the
        // cut.
        const QString longText(3000, u'a');

        QTest::newRow("UTF-16 with byte-order mark")
            << testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsMex1=Ordner wählen ✓\r\n")) << sMex1
            << QStringLiteral("Ordner wählen ✓");
        QTest::newRow("8-bit text") << QByteArray("[Language]\nsMex1=Choose\n") << sMex1 << QStringLiteral("Choose");
        // The bytes 0x80 to 0x9f tell Windows-1252 from Latin-1: 0x80 is the euro sign, 0x96 a
        // dash and 0x85 an ellipsis. They do not form valid UTF-8 here, so the pack must be read
        // as Windows-1252.
        QTest::newRow("Windows-1252 pack") << QByteArray("[Language]\nsMex1=\xC4rger \x96 \x84M\xFCll\x93 \x80 \x85\n")
                                           << sMex1 << QStringLiteral("Ärger – „Müll“ € …");
        // Without a mark the bytes themselves must decide: C3 84 and E2 82 AC are valid UTF-8 and
        // give two characters, not five.
        QTest::newRow("UTF-8 without a byte-order mark")
            << QByteArray("[Language]\nsMex1=\xC3\x84rger \xE2\x82\xAC\n") << sMex1 << QStringLiteral("Ärger €");
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Language]\nsMex1=\xC3\xA9t\xC3\xA9\n") << sMex1 << QStringLiteral("été");
        QTest::newRow("lower-case section and key")
            << QByteArray("[language]\nform1.label1.caption=lower\n") << row1 << QStringLiteral("lower");
        // Blanks go around section, key and value, but the two inside the value stay.
        QTest::newRow("blanks around name and text")
            << QByteArray("  [Language]  \n \t sMex1 \t=   two  words \t \n") << sMex1 << QStringLiteral("two  words");
        // Quotes are the way to keep blanks at the ends of a value: they are taken off after the
        // trimming, and what they enclose is left alone.
        QTest::newRow("double quotes dropped")
            << QByteArray("[Language]\nsMex1=\"  kept blanks  \"\n") << sMex1 << QStringLiteral("  kept blanks  ");
        QTest::newRow("single quotes dropped") << QByteArray("[Language]\nsMex1='x'\n") << sMex1 << QStringLiteral("x");
        QTest::newRow("only one pair dropped")
            << QByteArray("[Language]\nsMex1=\"\"x\"\"\n") << sMex1 << QStringLiteral("\"x\"");
        QTest::newRow("unmatched quote kept")
            << QByteArray("[Language]\nsMex1=\"x'\n") << sMex1 << QStringLiteral("\"x'");
        QTest::newRow("a quote alone kept") << QByteArray("[Language]\nsMex1=\"\n") << sMex1 << QStringLiteral("\"");
        // A key without text gives an empty string and not the default, unlike the absent key in
        // the next row.
        QTest::newRow("empty value") << QByteArray("[Language]\nsMex1=\nsMex2=x\n") << sMex1 << QString();
        QTest::newRow("absent key") << QByteArray("[Language]\nsMex2=x\n") << sMex1 << Default;
        // The same key stands in the sections before and after, and neither may be used.
        QTest::newRow("key of another section")
            << QByteArray("[Other]\nsMex1=no\n[Language]\nsMex2=x\n[More]\nsMex1=no\n") << sMex1 << Default;
        QTest::newRow("key before any section") << QByteArray("sMex1=no\n[Language]\n") << sMex1 << Default;
        QTest::newRow("line without equals sign") << QByteArray("[Language]\nsMex1\nsMex1 yes\n") << sMex1 << Default;
        QTest::newRow("first of two wins")
            << QByteArray("[Language]\nsMex1=first\nsMex1=second\n") << sMex1 << QStringLiteral("first");
        QTest::newRow("equals sign in the text")
            << QByteArray("[Language]\nsMex1=a = b\n") << sMex1 << QStringLiteral("a = b");
        QTest::newRow("carriage returns only") << QByteArray("[Language]\rsMex1=x\r") << sMex1 << QStringLiteral("x");
        QTest::newRow("no line end at the end") << QByteArray("[Language]\nsMex1=x") << sMex1 << QStringLiteral("x");
        QTest::newRow("markup stays text")
            << QByteArray("[Language]\nsMex1=<b>%1</b> & more\n") << sMex1 << QStringLiteral("<b>%1</b> & more");
        QTest::newRow("cut at 2047 characters")
            << (QByteArray("[Language]\nsMex1=") + longText.toLatin1() + "\n") << sMex1 << longText.left(2047);
        // The quotes go before the cut: 2047 letters are left, not a quote and 2046 letters.
        QTest::newRow("quoted long text cut")
            << (QByteArray("[Language]\nsMex1=\"") + longText.toLatin1() + "\"\n") << sMex1 << longText.left(2047);
        // Cutting off one byte leaves half of the last UTF-16 character. The complete lines before
        // it must still be readable.
        QTest::newRow("truncated UTF-16")
            << testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsMex1=kept\r\nsMex2=end")).chopped(1) << sMex1
            << QStringLiteral("kept");
        QTest::newRow("nothing but a byte-order mark") << QByteArray("\xFF\xFE") << sMex1 << Default;
        QTest::newRow("empty file") << QByteArray() << sMex1 << Default;
    }
    void readsValuesByTheProfileRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString pack = Write(QStringLiteral("pack.ini"), content);
        // The same file goes through both functions: the first is told the section, the second has
        // to look in "Language" by itself.
        QCOMPARE(ReadIniString(pack, QStringLiteral("Language"), key, Default), expected);
        QCOMPARE(LookupLanguageText(pack, key, Default), expected);
    }

    void noFileGivesTheDefault()
    {
        QCOMPARE(LookupLanguageText(QString(), QStringLiteral("sMex1"), Default), Default);
        QCOMPARE(LookupLanguageText(folder.filePath(QStringLiteral("missing.ini")), QStringLiteral("sMex1"), Default),
                 Default);
        // A folder with a pack's name exists but cannot be read as a file, so it must count as no
        // pack.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("folder.ini")));
        QCOMPARE(LookupLanguageText(folder.filePath(QStringLiteral("folder.ini")), QStringLiteral("sMex1"), Default),
                 Default);
    }

    void packsThatAreNotTextGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray noise(256 * 1024, '\0');
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator generator(20261215);
        // Fills whole 32-bit words: 262144 bytes are 65536 of them, with no remainder.
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QTest::newRow("random bytes") << noise;
        // The mark makes the reader take the same noise as UTF-16, which is another way through
        // the decoding.
        QTest::newRow("random bytes after a byte-order mark") << QByteArray("\xFF\xFE") + noise;
        QTest::newRow("NUL bytes") << QByteArray(64 * 1024, '\0');
    }
    void packsThatAreNotTextGiveDefaults()
    {
        QFETCH(QByteArray, content);
        const QString pack = Write(QStringLiteral("noise.ini"), content);
        // Each text is looked up with its own default, so a chance match in the noise would show
        // up under any key.
        for (const LanguageText &text : AllTexts())
            QCOMPARE(LookupLanguageText(pack, text.key, text.defaultText), text.defaultText);
    }

    // 50 MB packs are read to their end; a reader that rescanned its unfinished
    // line would take hours on the single-line one.
    void hugePacksAreReadToTheEnd()
    {
        const qsizetype size = 50 * 1000 * 1000;
        // The key comes after a single line of 50 million letters and has no line end of its own,
        // so the reader must get through that line and also accept an unfinished last one.
        QByteArray oneLine = QByteArray("[Language]\n") + QByteArray(size, 'a') + "\nsMex1=found";
        QCOMPARE(LookupLanguageText(Write(QStringLiteral("oneline.ini"), oneLine), QStringLiteral("sMex1"), Default),
                 QStringLiteral("found"));
        // Frees the 50 MB before the next pack is built, so that the two are not held in memory
        // together.
        oneLine.clear();

        // "filler=text" with its line end is 12 bytes, so size / 12 repeats it 4166666 times and
        // again makes almost 50 MB.
        QByteArray manyLines =
            QByteArray("[Language]\n") + QByteArray("filler=text\n").repeated(size / 12) + "sMex1=last";
        const QString manyPack = Write(QStringLiteral("manylines.ini"), manyLines);
        manyLines.clear();
        QCOMPARE(LookupLanguageText(manyPack, QStringLiteral("sMex1"), Default), QStringLiteral("last"));
        // An absent key is the longest search, as nothing lets the reader stop early.
        QCOMPARE(LookupLanguageText(manyPack, QStringLiteral("sMex2"), Default), Default);
    }

    void fileNameWithoutExt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pack") << QStringLiteral("English.ini") << QStringLiteral("English");
        QTest::newRow("further full stop") << QStringLiteral("Brasil.pt.ini") << QStringLiteral("Brasil.pt");
        QTest::newRow("no full stop") << QStringLiteral("README") << QStringLiteral("README");
        // Only a full stop after the last separator starts an extension; the one in "q.1" must not
        // cut the path.
        QTest::newRow("full stop in a folder only")
            << QStringLiteral("/opt/q.1/Langs/Greek") << QStringLiteral("Greek");
        QTest::newRow("full path") << QStringLiteral("/opt/quarrivale/Langs/Deutsch.ini") << QStringLiteral("Deutsch");
        // Backslashes count as separators on every platform, not only on Windows.
        QTest::newRow("backslashes") << QStringLiteral("C:\\Q\\Langs\\Español.ini") << QStringLiteral("Español");
        QTest::newRow("only an extension") << QStringLiteral("Langs/.ini") << QString();
        QTest::newRow("trailing full stop") << QStringLiteral("name.") << QStringLiteral("name");
    }
    void fileNameWithoutExt()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileNameWithoutExt(path), expected);
    }

    void packNamesListIniFilesOnly()
    {
        QTemporaryDir langs;
        // Only the exact ending ".ini" counts: "SHOUT.INI" and "English.ini.bak" are left out,
        // while the hidden file is listed.
        for (const char *name : {"English.ini", "deutsch.ini", "Brasil.pt.ini", ".hidden.ini", "notes.txt",
                                 "English.ini.bak", "SHOUT.INI"})
            testsupport::WriteWholeFile(langs.filePath(QString::fromUtf8(name)), "[Language]\n");
        // A folder is not listed, even if its name ends like a pack's.
        QVERIFY(QDir(langs.path()).mkpath(QStringLiteral("folder.ini")));
        // The order ignores case: "deutsch" comes between "Brasil.pt" and "English", where a plain
        // comparison would put it last.
        QCOMPARE(LanguagePackNames(langs.path() + QStringLiteral("/")),
                 (QStringList{QStringLiteral(".hidden"), QStringLiteral("Brasil.pt"), QStringLiteral("deutsch"),
                              QStringLiteral("English")}));
        QCOMPARE(LanguagePackNames(langs.filePath(QStringLiteral("missing/"))), QStringList());
        QCOMPARE(LanguagePackNames(QString()), QStringList());
    }

    void versionPlaceholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default text") << Texts::NewVersionAvailable.defaultText
                                      << QStringLiteral("The new version v1.4.0.0 is available for download.");
        // Both spellings of the placeholder are replaced, wherever they occur, and the "v" is put
        // before the number by the function.
        QTest::newRow("twice, either case")
            << QStringLiteral("%S ist da (%s)") << QStringLiteral("v1.4.0.0 ist da (v1.4.0.0)");
        QTest::newRow("none") << QStringLiteral("Neue Version") << QStringLiteral("Neue Version");
        // Two percent signs are no escape: the first stays as text and the second belongs to the
        // placeholder.
        QTest::newRow("percent before") << QStringLiteral("100%%S") << QStringLiteral("100%v1.4.0.0");
    }
    void versionPlaceholder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The text takes the way of a real pack, through UTF-16 and the lookup, before the version
        // is put in.
        const QString pack = Write(QStringLiteral("update.ini"),
                                   testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsUpdate3=") + text));
        QCOMPARE(ExpandVersionPlaceholder(LookupLanguageText(pack, Texts::NewVersionAvailable.key, Default),
                                          QStringLiteral("1.4.0.0")),
                 expected);
    }

    void catalogueHasEveryKeyOnce()
    {
        // These counts are fixed on purpose: whoever adds or removes a text must change them here,
        // along with the total of 172 below.
        QCOMPARE(WindowTexts().size(), 38);
        QCOMPARE(MessageTexts().size(), 134);
        QSet<QString> keys;
        for (const LanguageText &text : AllTexts())
            keys.insert(text.key.toLower());
        QCOMPARE(keys.size(), 172);
    }

    // A file error in German, filled with the file and the system's reason.
    void filledTexts()
    {
        Translator german;
        german.UsePackFile(LanguagesShippedIn(qEnvironmentVariable("QUARRIVALE_APP_DIR"))
                           + QStringLiteral("Deutsch.ini"));
        // The file name itself contains "%2". It must stay as it is, so a value already filled in
        // may not be searched for further placeholders.
        QCOMPARE(
            FilledText(german.Text(Texts::CannotCreateFile), {QStringLiteral("/x/%2.flv"), QStringLiteral("No space")}),
            QStringLiteral("Die Datei \"/x/%2.flv\" kann nicht angelegt werden: No space"));
        QCOMPARE(german.Text(Texts::UnitBytes), QStringLiteral("Bytes"));
        // Our own words translated around FFmpeg's, which stay as they came.
        QCOMPARE(german.Text(EncoderFailure(false, 1, QString())),
                 QStringLiteral("FFMPEG ist mit dem Code 1 gescheitert"));
        QCOMPARE(german.Text(EncoderFailure(false, 1, QStringLiteral("Unknown encoder 'x'\n"))),
                 QStringLiteral("Unknown encoder"));
        // A message carries its text and its values together; the text is translated first, and
        // the "%1" within the second value is left alone.
        QCOMPARE(
            german.Text(Message{Texts::TempFolderUnusable, {QStringLiteral("/tmp/q"), QStringLiteral("%1 taken")}}),
            QStringLiteral("Der temporäre Ordner /tmp/q kann nicht verwendet werden: %1 taken."));
        QCOMPARE(
            RefusalText(410),
            QStringLiteral("The video service no longer has the stream (HTTP 410). youtube-dl may be out of date."));
    }

    void shippedPacks_data()
    {
        QTest::addColumn<QString>("name");
        // The rows come from the folder itself, so a new pack is tested without any change here.
        const QStringList names = LanguagePackNames(LanguagesShippedIn(qEnvironmentVariable("QUARRIVALE_APP_DIR")));
        // English has to be there, since shippedPacks() measures every translation against it.
        QVERIFY(names.contains(QStringLiteral("English")));
        QVERIFY2(names.size() >= 4, "English and at least three translations");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void shippedPacks()
    {
        QFETCH(QString, name);
        // The shipped pack is the file the application reads; the source is the one that
        // translators edit. Both are needed, as the test compares them value by value.
        const QString shipped = LanguagesShippedIn(qEnvironmentVariable("QUARRIVALE_APP_DIR")) + name + ".ini";
        const QString source = qEnvironmentVariable("QUARRIVALE_SOURCE_DIR") + "/data/Langs/" + name + ".ini";

        QFile file(shipped);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // FF FE is the byte-order mark of little-endian UTF-16, the form in which packs are
        // shipped.
        QVERIFY(file.read(2) == QByteArray("\xFF\xFE"));

        QStringList expectedKeys;
        for (const LanguageText &text : AllTexts())
            expectedKeys << text.key;
        // Compares whole lists, so a missing, additional, repeated or misplaced key in the source
        // fails the test.
        QCOMPARE(KeysWrittenIn(source), expectedKeys);

        const QString english = LanguagesShippedIn(qEnvironmentVariable("QUARRIVALE_APP_DIR")) + "English.ini";
        int translated = 0;
        for (const LanguageText &text : AllTexts()) {
            const QString value = LookupLanguageText(shipped, text.key, Default);
            // An empty text is refused too, because the lookup would return it in place of the
            // default and the user would see nothing.
            QVERIFY2(!value.isEmpty() && value != Default, qPrintable(text.key));
            // The shipped text must equal its source, which shows that no character was lost
            // between the two encodings.
            QCOMPARE(value, LookupLanguageText(source, text.key, Default));
            // The English pack repeats the texts built into the program, so a change to one of
            // them has to be made in both places.
            if (name == QLatin1String("English"))
                QCOMPARE(value, text.defaultText);
            if (value != LookupLanguageText(english, text.key, Default))
                ++translated;
        }
        // Some words are rightly the same in two languages, so 30 differing texts out of 172 are
        // enough. English is left out, as it never differs from itself.
        if (name != QLatin1String("English"))
            QVERIFY2(translated >= 30, "a translation translates");
        // Exactly one placeholder, and in upper case: count() heeds case, so "%s" would fail here
        // although versionPlaceholder() shows that it is replaced as well.
        QCOMPARE(LookupLanguageText(shipped, Texts::NewVersionAvailable.key, Default).count(QStringLiteral("%S")), 1);
    }
};

QUARRIVALE_CORE_TEST_MAIN(LanguagePacksTest)
#include "tst_language_packs.moc"
