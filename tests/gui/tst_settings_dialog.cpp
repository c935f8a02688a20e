/*
 * Drives the settings dialog inside a complete set of the program's windows and checks both what a
 * person sees and what lands in the settings store. A row first writes language packs and stored
 * settings to disk, then calls Start(), which builds the windows that read them. The helpers above
 * the class write packs and turn a text key into the text shown on screen, so one loop can compare
 * every window text with its pack. Packs and settings live on disk and outlast a row, so they are
 * wiped before each one, and the windows are destroyed after it. Where a dialog runs modally, the
 * row queues its clicks on a timer before opening it.
 */
#include "app/CompositionRoot.h"
#include "core/base/CheckStamp.h"
#include "core/settings/SettingsStore.h"
#include "core/text/LanguagePack.h"
#include "core/update/UpdateCheck.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlRelease.h"
#include "core/youtubedl/YoutubeDlSigningKey.h"
#include "CoreTestSupport.h"
#include "FakeProgram.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"
#include "OpenPgpTestKey.h"
#include "SignedReleaseHost.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <qpa/qwindowsysteminterface.h>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

namespace {

QString LangsFolder()
{
    // Native separators matter because rows compare the pack path the program reports with a path
    // built from this one, character by character.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Langs/"));
}

// A pack with the given texts, in the form we ship.
void WritePack(const QString &fileName, const QList<QPair<QString, QString>> &texts)
{
    // The section header comes first and every line ends in CR LF; the entries below it are plain
    // key=text lines with no quoting or escaping, so a text must not contain a line break.
    QString content = QStringLiteral("[Language]\r\n");
    for (const auto &[key, text] : texts)
        content += key + u'=' + text + QStringLiteral("\r\n");
    testsupport::WriteWholeFile(LangsFolder() + fileName, testsupport::Utf16LeWithBom(content));
}

// Every window text of the pack marked with a prefix.
void WriteFullPack(const QString &fileName, const QString &prefix)
{
    // The prefix tells a text read from the pack apart from the built-in default: with "DE ", a
    // default "Open" is expected on screen as "DE Open". Message texts go in too, so that prompts
    // looked up later are also marked.
    QList<QPair<QString, QString>> texts;
    for (const LanguageText &text : WindowTexts() + MessageTexts())
        texts.append({text.key, prefix + text.defaultText});
    WritePack(fileName, texts);
}

// Finds the window by the part of the key before its first full stop: "Form1.btnOpen.Caption"
// gives "Form1", the main window. A prefix that is neither of the two named here falls through to
// the update notice, so a further window needs its own branch.
QWidget *WindowOf(const CompositionRoot *windows, const QString &key)
{
    const QString window = key.section(u'.', 0, 0);
    if (window == QLatin1String("Form1"))
        return (&windows->Main());
    if (window == QLatin1String("FrmSettings"))
        return (&windows->Settings());
    return (&windows->Notice());
}

// The text that a person sees for a key: a title, a caption or a hint.
QString ShownText(const CompositionRoot *windows, const QString &key)
{
    QWidget *window = WindowOf(windows, key);
    // A key has two parts for a window title and three for a control: window, object name,
    // property.
    const QStringList parts = key.split(u'.');
    if (parts.size() == 2)
        return window->windowTitle();
    // Controls are found by object name, so renaming one in the window breaks its key. The marker
    // returned for a missing control fails the caller's comparison and shows the name that was
    // looked for.
    QObject *control = window->findChild<QObject *>(parts[1]);
    if (!control)
        return QStringLiteral("<no control %1>").arg(parts[1]);
    // A tool tip has no plain text switch: Qt guesses from its content. A tip that Qt would take
    // as rich text is therefore rendered first and its visible text returned, so escaped markup
    // compares equal to the text in the pack.
    if (parts[2] == QLatin1String("Hint")) {
        const QString tip = qobject_cast<QWidget *>(control)->toolTip();
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument shown;
        shown.setHtml(tip);
        return shown.toPlainText();
    }
    // A label must be fixed to plain text, since Qt's automatic format would interpret tags in a
    // translation. Another format yields the marker, so the comparison fails even where the words
    // agree.
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("<not plain text>");
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *menu = qobject_cast<QMenu *>(control))
        return menu->title();
    // The entry's index follows the first four characters of the property: a four-letter word
    // followed by 2 gives entry 2. Without a number there, toInt() gives 0, the first entry.
    if (auto *list = qobject_cast<QComboBox *>(control))
        return list->itemText(parts[2].mid(4).toInt());
    // Whatever is left has to be a menu action, as the result of the cast is used directly; a new
    // kind of control needs a branch above this line.
    return qobject_cast<QAction *>(control)->text();
}

QString StoredLanguage()
{
    return SettingsStore().Exists(QStringLiteral("cbLang")) ? SettingsStore().ReadString(QStringLiteral("cbLang"))
                                                            : QStringLiteral("<none>");
}
} // namespace

// Each row works on windows of its own, built by Start() and destroyed in cleanup(), so what one
// row picks or ticks reaches another only through the disk, which init() clears.
class SettingsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CompositionRoot> windows;

    // Made from the dialog inside the current windows, so it is renewed on each Start(); a pointer
    // taken from an earlier Start() must not be used after the next one.
    std::unique_ptr<testsupport::SettingsDialogControls> controls;

    // Packs and settings that should count at start have to be written before this call. The new
    // windows are built before the assignment destroys the old ones, so a row that starts twice
    // resets them itself first, or two sets would exist at once. The returned controls stay owned
    // by the class.
    testsupport::SettingsDialogControls *Start()
    {
        windows = std::make_unique<CompositionRoot>();
        controls = std::make_unique<testsupport::SettingsDialogControls>(&windows->Settings());
        return controls.get();
    }

    // As a person picks an entry from the list.
    void Pick(const QString &language)
    {
        QComboBox *list = testsupport::SettingsDialogControls(&windows->Settings()).cbLang;
        // Case counts here, as it does when the program matches a stored name to a pack. A missing
        // entry gives -1, and the check below then leaves only this helper: the calling row runs
        // on, though it is marked as failed.
        const int index = list->findText(language, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(index >= 0);
        list->setCurrentIndex(index);
        // Setting the index from code does not send activated(), which Qt keeps for a person's
        // choice, so it is sent by hand.
        emit list->activated(index);
    }

    // Covers the texts of the windows only; messages are checked by their own rows. An empty
    // prefix asks for the built-in defaults. The first difference ends the loop.
    void VerifyEveryWindowText(const QString &prefix)
    {
        for (const LanguageText &text : WindowTexts())
            QCOMPARE(ShownText(windows.get(), text.key), prefix + text.defaultText);
    }

private slots:
    // The daily check (which also updates youtube-dl) is not what these rows
    // look at: it must not run in the middle of one that takes its time.
    void initTestCase() { UpdateCheckTimings().dailyCheckDelayMs = 10 * 60 * 1000; }

    // Runs before every data row too, not just once per function, so each row begins as a first
    // start with no packs.
    void init()
    {
        testsupport::RemoveSettings();
        QDir(LangsFolder()).removeRecursively();
    }
    // Qt Test calls this after a failed row as well, so the windows are gone before the next
    // init() deletes the files they read.
    void cleanup() { windows.reset(); }

    void withoutPacksEveryTextIsItsDefault()
    {
        auto *ui = Start();
        VerifyEveryWindowText(QString());
        QCOMPARE(ui->Label1->text(), QStringLiteral("Change language"));
        QCOMPARE(ui->cbLang->count(), 0);
        QCOMPARE(ui->cbLang->currentIndex(), -1);
        QCOMPARE(StoredLanguage(), QString());
        // With no language chosen the name part is empty, so the path is the folder followed by
        // the bare extension.
        QCOMPARE(windows->Texts().PackFile(), LangsFolder() + QStringLiteral(".ini"));
        QCOMPARE(windows->Texts().Text(Texts::FolderMissing), Texts::FolderMissing.defaultText);
    }

    void englishIsChosenOnAFirstStart()
    {
        WriteFullPack(QStringLiteral("Deutsch.ini"), QStringLiteral("DE "));
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        auto *ui = Start();
        // Deutsch comes first in the list, so this shows that English is chosen by name and not by
        // position.
        QCOMPARE(ui->cbLang->currentText(), QStringLiteral("English"));
        QCOMPARE(StoredLanguage(), QStringLiteral("English"));
        VerifyEveryWindowText(QStringLiteral("EN "));
    }

    void pickingALanguageChangesEveryWindowAndTheNextMessage()
    {
        WriteFullPack(QStringLiteral("Deutsch.ini"), QStringLiteral("DE "));
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        auto *ui = Start();
        QCOMPARE(ui->cbLang->currentIndex(), 1);

        // Deutsch lies above English in the list.
        ui->cbLang->setFocus();
        // A real key press takes the path a person takes: the list moves from entry 1 to entry 0
        // and sends activated() itself, which Pick() has to imitate.
        QTest::keyClick(ui->cbLang, Qt::Key_Up);
        QCOMPARE(ui->cbLang->currentText(), QStringLiteral("Deutsch"));
        QCOMPARE(StoredLanguage(), QStringLiteral("Deutsch"));
        VerifyEveryWindowText(QStringLiteral("DE "));

        // The folder picker's prompt is looked up when the picker opens.
        QString prompt;
        // Queued before the click because the click does not return until the picker closes; the
        // timer fires inside the picker's own event loop. If no picker is open, the check leaves
        // only this lambda, the prompt stays empty and the comparison after the click fails.
        QTimer::singleShot(0, [&prompt] {
            auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            prompt = picker->windowTitle();
            picker->reject();
        });
        QTest::mouseClick(testsupport::MainWindowControls(&windows->Main()).btnBrowse, Qt::LeftButton);
        QCOMPARE(prompt, QStringLiteral("DE Select a folder"));
    }

    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Abbrechen";
        QTest::newRow("Français") << QStringLiteral("Français") << "Annuler";
        // A pack may be named by the language's English name instead of its own: "Spanish" gives
        // the same Qt texts as a Spanish name would. A name that matches no language leaves Qt in
        // English.
        QTest::newRow("named in English") << "Spanish"
                                          << "Cancelar";
        QTest::newRow("English") << "English"
                                 << "Cancel";
        QTest::newRow("no such language") << "Klingon"
                                          << "Cancel";
    }
    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        WriteFullPack(language + QStringLiteral(".ini"), QStringLiteral("X "));
        // The stored name has to equal the pack's file name without its extension, or the start
        // would select nothing.
        SettingsStore().WriteString(QStringLiteral("cbLang"), language);
        Start();
        // A button box takes its captions from the translation in force when it is made, so it
        // must come after Start(), and the second part makes a new one.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
        // Back to none: Qt's texts are English again.
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        SettingsStore().WriteString(QStringLiteral("cbLang"), QStringLiteral("English"));
        // The first windows go before the new ones are built, so the second start is on its own,
        // as in a newly started program.
        windows.reset();
        Start();
        QDialogButtonBox again(QDialogButtonBox::Cancel);
        QCOMPARE(again.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }

    void storedLanguageIsRestored()
    {
        WriteFullPack(QStringLiteral("Deutsch.ini"), QStringLiteral("DE "));
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        SettingsStore().WriteString(QStringLiteral("cbLang"), QStringLiteral("Deutsch"));
        auto *ui = Start();
        QCOMPARE(ui->cbLang->currentText(), QStringLiteral("Deutsch"));
        VerifyEveryWindowText(QStringLiteral("DE "));
    }

    void noExactMatchSelectsNothing_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("stored");
        // An empty stored name means that no entry is written, which makes this a first start;
        // "english" differs from "English" only in case and is still not chosen.
        QTest::newRow("english.ini on a first start") << QStringLiteral("english.ini") << QString();
        QTest::newRow("stored language has gone") << QStringLiteral("English.ini") << QStringLiteral("Klingon");
        QTest::newRow("stored name in another case") << QStringLiteral("English.ini") << QStringLiteral("ENGLISH");
    }
    void noExactMatchSelectsNothing()
    {
        QFETCH(QString, pack);
        QFETCH(QString, stored);
        WriteFullPack(pack, QStringLiteral("PACK "));
        if (!stored.isEmpty())
            SettingsStore().WriteString(QStringLiteral("cbLang"), stored);
        auto *ui = Start();
        QCOMPARE(ui->cbLang->count(), 1);
        // The pack is still offered in the list; it just isn't selected, and the windows keep
        // their defaults.
        QCOMPARE(ui->cbLang->itemText(0), FileNameWithoutExt(pack));
        QCOMPARE(ui->cbLang->currentIndex(), -1);
        // The name that found no pack is not kept: a stored "Klingon" has become an empty entry
        // after the start.
        QCOMPARE(StoredLanguage(), QString());
        VerifyEveryWindowText(QString());
    }

    void packNameWithAFurtherFullStop()
    {
        WritePack(QStringLiteral("Brasil.pt.ini"),
                  {{QStringLiteral("Form1.btnDownload.Caption"), QStringLiteral("Baixar")}});
        Start();
        // Only the last extension is cut off: "Brasil.pt.ini" is listed as "Brasil.pt", and the
        // path below puts the same extension back.
        QCOMPARE(testsupport::SettingsDialogControls(&windows->Settings()).cbLang->itemText(0),
                 QStringLiteral("Brasil.pt"));
        // Nothing is selected at the start, as no pack is named English, so the language has to be
        // picked.
        Pick(QStringLiteral("Brasil.pt"));
        QCOMPARE(windows->Texts().PackFile(), LangsFolder() + QStringLiteral("Brasil.pt.ini"));
        QCOMPARE(testsupport::MainWindowControls(&windows->Main()).btnDownload->text(), QStringLiteral("Baixar"));
        QCOMPARE(StoredLanguage(), QStringLiteral("Brasil.pt"));
    }

    void partialPackMixesWithDefaults()
    {
        WritePack(QStringLiteral("English.ini"),
                  {{QStringLiteral("Form1.Label1.Caption"), QStringLiteral("Adresse:")},
                   {QStringLiteral("Form1.btnStop.Caption"), QString()}});
        Start();
        QCOMPARE(testsupport::MainWindowControls(&windows->Main()).Label1->text(), QStringLiteral("Adresse:"));
        // A key that is present with an empty text blanks the caption, whereas a key missing from
        // the pack, as for btnOpen below, falls back to the default.
        QCOMPARE(testsupport::MainWindowControls(&windows->Main()).btnStop->text(), QString());
        QCOMPARE(testsupport::MainWindowControls(&windows->Main()).btnOpen->text(), QStringLiteral("Open"));
        QCOMPARE(windows->Settings().windowTitle(), QStringLiteral("Settings"));
    }

    void packTextsAreShownAsPlainText()
    {
        // Holds a tag, an image and an entity, so each way of interpreting it would show: rendered
        // as rich text, the tags would vanish and "&amp;" would shrink to "&".
        const QString markup = QStringLiteral("<b>bold</b> <img src=\"x.png\"> &amp;");
        WritePack(QStringLiteral("English.ini"),
                  {{QStringLiteral("Form1.Label1.Caption"), markup},
                   {QStringLiteral("Form1.Image2.Hint"), markup},
                   {QStringLiteral("FrmUpdate2.Label3.Caption"), markup}});
        Start();
        QCOMPARE(ShownText(windows.get(), QStringLiteral("Form1.Label1.Caption")), markup);
        QCOMPARE(ShownText(windows.get(), QStringLiteral("Form1.Image2.Hint")), markup);
        QCOMPARE(ShownText(windows.get(), QStringLiteral("FrmUpdate2.Label3.Caption")), markup);
    }

    void longerTranslationsAreNotCut()
    {
        const QString longText = QStringLiteral("Speichern Sie die fertigen Ausgabedateien in diesem Ordner:");
        WritePack(QStringLiteral("English.ini"), {{QStringLiteral("Form1.Label2.Caption"), longText}});
        Start();
        QLabel *label = testsupport::MainWindowControls(&windows->Main()).Label2;
        // Measured with the label's own font, so the check does not depend on which font the
        // machine has.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(longText));
    }

    void editedPackCountsAtTheNextLookup()
    {
        WritePack(QStringLiteral("English.ini"), {{QStringLiteral("sMex2"), QStringLiteral("before")}});
        Start();
        QCOMPARE(windows->Texts().Text(Texts::FolderMissing), QStringLiteral("before"));
        // No new start and no pick in between: the text is read from the file at each lookup, so
        // an edit counts at once and a deleted pack gives the default again.
        WritePack(QStringLiteral("English.ini"), {{QStringLiteral("sMex2"), QStringLiteral("after")}});
        QCOMPARE(windows->Texts().Text(Texts::FolderMissing), QStringLiteral("after"));
        QFile::remove(LangsFolder() + QStringLiteral("English.ini"));
        QCOMPARE(windows->Texts().Text(Texts::FolderMissing), Texts::FolderMissing.defaultText);
    }

    void boxesAreRestored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("notice");
        // A missing entry counts as ticked for both boxes, so only a stored 0 turns one off.
        QTest::newRow("nothing stored") << QByteArray() << true << true;
        QTest::newRow("sound off") << QByteArray("CheckBox1=dword:0\n") << false << true;
        QTest::newRow("notice off") << QByteArray("cbxNotifyOnNewVersion=dword:0\n") << true << false;
        QTest::newRow("both on") << QByteArray("CheckBox1=dword:1\ncbxNotifyOnNewVersion=dword:1\n") << true << true;
    }
    void boxesAreRestored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, sound);
        QFETCH(bool, notice);
        testsupport::WriteSettingsFile(stored);
        auto *ui = Start();
        QCOMPARE(ui->CheckBox1->isChecked(), sound);
        QCOMPARE(ui->cbxNotifyOnNewVersion->isChecked(), notice);
    }

    void boxChangesAreStoredAtOnce()
    {
        auto *ui = Start();
        windows->Settings().show();
        QVERIFY(QTest::qWaitForWindowExposed((&windows->Settings())));
        // Opening the dialog writes nothing for the box; the entry appears with the first change.
        QVERIFY(!SettingsStore().Exists(QStringLiteral("CheckBox1")));
        // Clicked near the left edge, where the tick box is: the control is 409 pixels wide, and
        // Qt ignores a click beyond the end of the caption, where its centre may lie.
        QTest::mouseClick(ui->CheckBox1, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("CheckBox1")), 0);
        QTest::mouseClick(ui->cbxNotifyOnNewVersion, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("cbxNotifyOnNewVersion")), 0);
        ui->CheckBox1->setFocus();
        QTest::keyClick(ui->CheckBox1, Qt::Key_Space);
        // The click took the box from on to off, and the space bar takes it back, so the entry
        // follows both ways of changing it.
        QCOMPARE(SettingsStore().ReadBool(QStringLiteral("CheckBox1")), true);

        // A new set of windows must read the state back from the store; the old controls pointer
        // is replaced along with them.
        windows.reset();
        ui = Start();
        QVERIFY(ui->CheckBox1->isChecked());
        QVERIFY(!ui->cbxNotifyOnNewVersion->isChecked());
    }

    // Subtitles: the choice is kept; their languages are the chosen pack's,
    // then English.
    void subtitleChoices()
    {
        WritePack(QStringLiteral("Deutsch.ini"), {{QStringLiteral("sSub1"), QStringLiteral("Keine")}});
        // The stored number is the position in the list: 2 is the third entry, OwnElseAutomatic,
        // and picking entry 1 below stores 1, which reads back as Own.
        testsupport::WriteSettingsFile("cbLang=sz:Deutsch\ncbSubtitles=dword:2\n");
        Start();
        SettingsDialog &settings = windows->Settings();
        QCOMPARE(settings.Subtitles(), SubtitleKind::OwnElseAutomatic);
        // The pack named Deutsch gives "de" and English follows as the second choice.
        QCOMPARE(settings.SubtitleLanguages(), (QStringList{"de", "en"}));
        auto *subtitles = settings.findChild<QComboBox *>(QStringLiteral("cbSubtitles"));
        subtitles->setCurrentIndex(1);
        emit subtitles->activated(1);
        QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("cbSubtitles")), 1);
        QCOMPARE(settings.Subtitles(), SubtitleKind::Own);
        QCOMPARE(subtitles->itemText(0), QStringLiteral("Keine"));
    }

    // A failed video updates youtube-dl by itself only with the box ticked,
    // and not within an hour of the last update.
    void mendingFollowsTheSetting_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("minutesSinceUpdate"); // -1: never updated
        QTest::addColumn<bool>("begun");
        QTest::newRow("ticked, never updated") << QByteArray() << -1 << true;
        QTest::newRow("unticked") << QByteArray("cbxMendYoutubeDl=dword:0\n") << -1 << false;
        QTest::newRow("updated 30 minutes ago") << QByteArray() << 30 << false;
        QTest::newRow("updated 2 hours ago") << QByteArray() << 120 << true;
    }
    void mendingFollowsTheSetting()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, minutesSinceUpdate);
        QFETCH(bool, begun);
        testsupport::TestHttpServer host;
        // The release host answers 404, so an update that begins ends without a newer program, and
        // the callback is expected to report false.
        host.Route(QStringLiteral("/releases/latest"), testsupport::TestHttpServer::Response{.status = 404});
        // Sets the last update that many minutes back: 30 gives a time 1800 seconds ago, within
        // the hour, and 120 one 7200 seconds ago, past it. For -1 no entry is written.
        if (minutesSinceUpdate >= 0)
            stored += "LastYtdlUpdateBegun=sz:"
                + FormatCheckStamp(QDateTime::currentDateTime().addSecs(-60 * minutesSinceUpdate)).toUtf8() + '\n';
        // Both download sources point to the local server, so the row asks nothing of the real
        // hosts and can count the requests.
        testsupport::WriteSettingsFile(stored + "YtdlReleases=sz:" + host.Url(QStringLiteral("/releases")).toUtf8()
                                       + "\nDenoReleases=sz:" + host.Url(QStringLiteral("/deno")).toUtf8() + '\n');
        Start();
        QList<bool> answers;
        // The return value says at once whether an update began; its outcome comes later through
        // the callback, while the event loop runs.
        QCOMPARE(windows->Settings().MendYoutubeDl([&answers](bool newest) { answers << newest; }), begun);
        if (begun)
            QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{false}, 20000);
        // Exactly one request also rules out a second attempt after the failure, and none proves
        // that a refused update never reached the host.
        QCOMPARE(host.RequestsFor(QStringLiteral("/releases/latest")).size(), begun ? 1 : 0);
        // A change is kept.
        auto *box = testsupport::SettingsDialogControls(&windows->Settings()).cbxMendYoutubeDl;
        // A click flips whichever state the row began with, so the comparison is with the box and
        // not with a fixed value.
        box->click();
        QCOMPARE(SettingsStore().ReadBool(QStringLiteral("cbxMendYoutubeDl")), box->isChecked());
    }

    void storeErrorAtCreationIsReportedAndTheDialogWorks()
    {
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        // A text is stored where a number is expected, so reading the box's entry fails while the
        // windows are being built.
        testsupport::WriteSettingsFile("CheckBox1=sz:yes\n");
        // Has to exist before Start(), as the message comes during it and would otherwise wait for
        // a person.
        testsupport::MessageRecorder recorder;
        auto *ui = Start();
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY(recorder.messages[0].text.contains(QStringLiteral("CheckBox1")));
        VerifyEveryWindowText(QStringLiteral("EN "));
        // The unreadable entry leaves the box at its default, ticked.
        QVERIFY(ui->CheckBox1->isChecked());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Positions count from the parent widget, not from the window. The bottom panel starts at
        // 567 and is 57 high, which ends at 624, the window's height, so a control added above it
        // means moving these rows together with the window size.
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(24, 32, 409, 17);
        QTest::newRow("cbxNotifyOnNewVersion") << "cbxNotifyOnNewVersion" << QRect(24, 56, 409, 17);
        QTest::newRow("cbxWriteTags") << "cbxWriteTags" << QRect(24, 80, 409, 17);
        QTest::newRow("cbxAlwaysEncode") << "cbxAlwaysEncode" << QRect(24, 104, 409, 17);
        QTest::newRow("cbxMendYoutubeDl") << "cbxMendYoutubeDl" << QRect(24, 128, 409, 17);
        QTest::newRow("Bevel1") << "Bevel1" << QRect(0, 168, 537, 2);
        QTest::newRow("cbLang") << "cbLang" << QRect(24, 215, 201, 21);
        QTest::newRow("cbSubtitles") << "cbSubtitles" << QRect(24, 271, 425, 21);
        QTest::newRow("Bevel3") << "Bevel3" << QRect(0, 312, 476, 2);
        QTest::newRow("lstFollowed") << "lstFollowed" << QRect(24, 342, 320, 64);
        QTest::newRow("btnUnfollow") << "btnUnfollow" << QRect(356, 342, 97, 25);
        QTest::newRow("Bevel4") << "Bevel4" << QRect(0, 418, 476, 2);
        QTest::newRow("lblYoutubeDl") << "lblYoutubeDl" << QRect(24, 430, 428, 30);
        QTest::newRow("lblJsRuntime") << "lblJsRuntime" << QRect(24, 462, 428, 30);
        QTest::newRow("btnUpdateYoutubeDl") << "btnUpdateYoutubeDl" << QRect(24, 498, 150, 25);
        QTest::newRow("Bevel2") << "Bevel2" << QRect(0, 565, 476, 2);
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 567, 476, 57);
        QTest::newRow("btnOK") << "btnOK" << QRect(24, 16, 97, 25);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Start();
        auto *control = windows->Settings().findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
    }

    void windowProperties()
    {
        auto *ui = Start();
        QCOMPARE(windows->Settings().size(), QSize(476, 624));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(windows->Settings().minimumSize(), windows->Settings().maximumSize());
        const Qt::WindowFlags flags = windows->Settings().windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(windows->Settings().palette().color(QPalette::Window), QColor(252, 252, 252));
        QCOMPARE(ui->Panel1->palette().color(QPalette::Window), QColor(238, 238, 238));
        QVERIFY(ui->Panel1->autoFillBackground());
        QCOMPARE(windows->Settings().font().pixelSize(), 11);
        QCOMPARE(ui->Label1->pos(), QPoint(24, 192));
        QVERIFY(!ui->cbLang->isEditable());
        QVERIFY(ui->CheckBox1->isChecked() && ui->cbxNotifyOnNewVersion->isChecked() && ui->cbxWriteTags->isChecked());
        // Streams that already fit are copied unless told otherwise.
        QVERIFY(!ui->cbxAlwaysEncode->isChecked());
        QCOMPARE(ui->cbxAlwaysEncode->text(), QStringLiteral("Always encode with the profile's settings (slower)"));
        QVERIFY(ui->cbxMendYoutubeDl->isChecked());
        auto *subtitles = windows->Settings().findChild<QComboBox *>(QStringLiteral("cbSubtitles"));
        QCOMPARE(subtitles->accessibleName(), QStringLiteral("Subtitles"));
        QCOMPARE(subtitles->currentText(), QStringLiteral("None"));
        QCOMPARE(subtitles->count(), 3);
        QCOMPARE(ui->cbxMendYoutubeDl->text(), QStringLiteral("Update youtube-dl by itself when a video fails"));

        // Follows the Tab order from the first box until five widgets are gathered; the three
        // after the start are compared. The order is not the one on screen: the language list and
        // OK come before the second box.
        QList<QWidget *> order{ui->CheckBox1};
        while (order.size() < 5)
            order << order.last()->nextInFocusChain();
        QCOMPARE(order.mid(1, 3), (QList<QWidget *>{ui->cbLang, ui->btnOK, ui->cbxNotifyOnNewVersion}));
    }

    // Which youtube-dl answers, with its version; the button fetches ours
    // from the release host and says what came of it.
    void showsAndUpdatesTheYoutubeDlInUse()
    {
        testsupport::TestHttpServer host;
        // The released program: a fake that carries its steps, telling its version.
        const QByteArray released = testsupport::FakeProgram().Out(QStringLiteral("2026.12.01\n")).Bytes();
        const QString asset = YoutubeDlAssetName();
        // Signed by a release key of this test's.
        const testsupport::OpenPgpTestKey releaseKey;
        // The accessor gives a reference, so this replaces the accepted key in the whole process.
        // It must be in place before the update checks the signature, or the release signed by
        // this test's key would be refused.
        AcceptedYoutubeDlSigningKey() = releaseKey.PublicKey();
        testsupport::ServeSignedRelease(host, releaseKey, QStringLiteral("2026.12.01"),
                                        testsupport::SumLine(released, asset),
                                        testsupport::TestHttpServer::Response{.body = released});
        SettingsStore().WriteString(StoredNames::YoutubeDlReleases, host.Url(QStringLiteral("/releases")));
        // The one on the PATH, an old one.
        QTemporaryDir bin;
        const QString onPath = testsupport::FakeProgram()
                                   .Out(QStringLiteral("2025.01.01\n"))
                                   .InstallAs(bin.filePath(QStringLiteral("yt-dlp")));
        // And a JavaScript runtime there.
        const QString deno = testsupport::FakeProgram()
                                 .Out(QStringLiteral("deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)\n"))
                                 .InstallAs(bin.filePath(QStringLiteral("deno")));
        const QByteArray path = qgetenv("PATH");
        // The folder with the fakes goes in front, so they are found before a youtube-dl or Deno
        // installed on the machine.
        qputenv("PATH",
                QFile::encodeName(QDir::toNativeSeparators(bin.path())) + QDir::listSeparator().toLatin1() + path);
        // Runs when the row is left early by a failed check too, so later rows get the old PATH
        // back and do not find the program fetched here.
        const auto restore = qScopeGuard([&path] {
            qputenv("PATH", path);
            QDir(OwnYoutubeDlFolder()).removeRecursively();
        });
        // A copy of our own left from before would be used in place of the one on the PATH, so it
        // is removed before the windows start.
        QDir(OwnYoutubeDlFolder()).removeRecursively();

        Start();
        auto *shown = windows->Settings().findChild<QLabel *>(QStringLiteral("lblYoutubeDl"));
        auto *outcome = windows->Settings().findChild<QLabel *>(QStringLiteral("lblYoutubeDlOutcome"));
        auto *button = windows->Settings().findChild<QPushButton *>(QStringLiteral("btnUpdateYoutubeDl"));
        windows->Settings().show();
        // The version comes from running the program, so the label fills in some time after the
        // dialog is shown.
        QTRY_COMPARE(shown->text(),
                     QStringLiteral("youtube-dl in use: %1, version 2025.01.01").arg(QDir::toNativeSeparators(onPath)));
        auto *runtime = windows->Settings().findChild<QLabel *>(QStringLiteral("lblJsRuntime"));
        QTRY_COMPARE(runtime->text(),
                     QStringLiteral("JavaScript runtime: Deno 2.9.6 (%1)").arg(QDir::toNativeSeparators(deno)));
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked straight after the click, before the event loop can finish the update: the
        // button stays disabled while one runs.
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(outcome->text(), QStringLiteral("youtube-dl updated to 2026.12.01"), 20000);
        QVERIFY(button->isEnabled());
        // Once fetched, our own copy takes over from the one on the PATH, and the label names its
        // path.
        QCOMPARE(shown->text(),
                 QStringLiteral("youtube-dl in use: %1, version 2026.12.01")
                     .arg(QDir::toNativeSeparators(OwnYoutubeDlProgram())));
        // Again, while an update that began elsewhere (the daily one) runs:
        // the click shows that one and its outcome, the same release, nothing
        // to fetch.
        testsupport::RecordedProgress elsewhere;
        // The recorder is handed to an update that is still running, so it has to live until that
        // one ends, which the wait below sees to.
        windows->Keeper().UpdateNow(elsewhere);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QCOMPARE(outcome->text(), QStringLiteral("Looking for a newer youtube-dl..."));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->text(), QStringLiteral("youtube-dl is up to date (2026.12.01)"), 20000);
        QVERIFY(button->isEnabled());
        // Counted over both updates: the second finds the same version and must not download the
        // program again.
        QCOMPARE(host.RequestsFor(QStringLiteral("/releases/download/2026.12.01/") + asset).size(), 1);
    }

    void settingsMenuOpensTheDialogCentredAndModal()
    {
        WriteFullPack(QStringLiteral("Deutsch.ini"), QStringLiteral("DE "));
        WriteFullPack(QStringLiteral("English.ini"), QStringLiteral("EN "));
        auto *ui = Start();
        windows->Main().show();
        QVERIFY(QTest::qWaitForWindowExposed((&windows->Main())));

        bool wasModal = false;
        QPoint offset;
        // Queued before the menu entry is triggered, because that call returns only when the
        // dialog has closed. These steps run inside the dialog's event loop, and without the close
        // at their end the row would hang.
        QTimer::singleShot(0, [&] {
            wasModal = QApplication::activeModalWidget() == (&windows->Settings());
            offset = windows->Settings().frameGeometry().center() - windows->Main().frameGeometry().center();
            Pick(QStringLiteral("Deutsch"));
            QTest::mouseClick(ui->CheckBox1, Qt::LeftButton, {}, QPoint(8, 8));
            // The close box, as the window system sends it.
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                windows->Settings().windowHandle());
        });
        testsupport::MainWindowControls(&windows->Main()).Settings1->trigger();
        QVERIFY(wasModal);
        // Halving odd sizes can move a centre by a pixel, hence the tolerance of one.
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1, "centred over the main window");
        QVERIFY(!windows->Settings().isVisible());
        // The dialog was left by its close box and not by OK, yet both changes are stored: there
        // is nothing to confirm or cancel.
        QCOMPARE(StoredLanguage(), QStringLiteral("Deutsch"));
        QVERIFY(!SettingsStore().ReadBool(QStringLiteral("CheckBox1")));

        // Opened again: as the person left it; OK closes.
        int entries = 0;
        QString shownLanguage;
        // The same dialog object is opened again, so the controls pointer from the one Start() is
        // still good.
        QTimer::singleShot(0, [&] {
            entries = ui->cbLang->count();
            shownLanguage = ui->cbLang->currentText();
            QTest::mouseClick(ui->btnOK, Qt::LeftButton);
        });
        testsupport::MainWindowControls(&windows->Main()).Settings1->trigger();
        // Still the two packs: opening the dialog a second time must not add the languages to the
        // list again.
        QCOMPARE(entries, 2);
        QCOMPARE(shownLanguage, QStringLiteral("Deutsch"));
        QVERIFY(!windows->Settings().isVisible());
        QVERIFY(!ui->CheckBox1->isChecked());
    }
};

QUARRIVALE_TEST_MAIN(SettingsDialogTest)
#include "tst_settings_dialog.moc"
