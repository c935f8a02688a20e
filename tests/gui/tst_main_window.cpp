/*
 * Builds the program's windows against isolated user folders and settings, drives the main window
 * with simulated clicks, keys, drops and window events, and checks what the controls, the settings
 * store and the job's flags hold afterwards. A test first stores the settings it needs, then calls
 * Create(), because stored choices are read while the windows are built. State passes between
 * tests through the settings and the default output folder, so init() clears both and cleanup()
 * destroys the windows. Modal dialogs block the call that opens them, so the code that answers one
 * is queued on a timer beforehand.
 */
#include "app/CompositionRoot.h"
#include "BuildConfig.h"
#include "core/base/Paths.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/JobChoices.h"
#include "core/job/JobControl.h"
#include "core/job/JobView.h"
#include "core/settings/SettingsStore.h"
#include "gui/BarProgress.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <qpa/qwindowsysteminterface.h>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The closing separator belongs to the expected value, as the folder box shows it. Native
// separators make the text comparable with what the box holds on Windows too.
QString DefaultOutputFolder()
{
    return QDir::toNativeSeparators(testsupport::IsolatedUserFolders::Documents() + QStringLiteral("/Quarrivale/"));
}

using testsupport::OpenedUrls;

// Acts on the folder picker once it is shown.
void WhenFolderPickerOpens(std::function<void(QFileDialog *)> act)
{
    // A zero timer fires when an event loop next runs, which here is the loop of the modal picker.
    // It must therefore be queued before the click on the browse button, since that click does not
    // return until the dialog closes.
    QTimer::singleShot(0, [act] {
        // A failed check in here leaves just the lambda, not the test function. The act has to
        // accept or reject the dialog, or the click that opened it keeps waiting.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
    });
}
} // namespace

// The fixture for the main window's tests. The composition root owns the windows, and the other
// two members refer to what it built, so a pointer to a control is usable while that root lives.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CompositionRoot> windows;
    // Borrowed from the composition root: set by Create() and null again after cleanup().
    MainWindow *window = nullptr;

    // Owned here, while the controls it gives access to belong to the window. The pointer Create()
    // returns is valid until the next Create() replaces this object.
    std::unique_ptr<testsupport::MainWindowControls> controls;

    // Starts the program's windows as a run would. On a second call within one test the new root
    // is built before the assignment destroys the old one, so the second start sees what was
    // stored up to then and nothing that the first window might store while closing. Reset the
    // root first where the closing matters.
    testsupport::MainWindowControls *Create()
    {
        windows = std::make_unique<CompositionRoot>();
        window = &windows->Main();
        controls = std::make_unique<testsupport::MainWindowControls>(window);
        return controls.get();
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows do not
    // see one another's settings. Removing the folder as well gives meaning to the checks that
    // start-up creates it.
    void init()
    {
        testsupport::RemoveSettings();
        QDir(DefaultOutputFolder()).removeRecursively();
    }
    // Runs after a failed check too. The windows go before the next init() clears the settings, so
    // an old window cannot write into the next test's store.
    void cleanup()
    {
        windows.reset();
        window = nullptr;
    }

    // With nothing stored, start-up shows the defaults and creates the output folder. It stores
    // the first-run mark but not the defaults themselves, so a missing key still means that
    // nothing was chosen.
    void firstStart()
    {
        auto *ui = Create();
        QCOMPARE(ui->edOutputDir->text(), DefaultOutputFolder());
        QVERIFY(QFileInfo(DefaultOutputFolder()).isDir());
        QCOMPARE(ui->ComboBox1->currentIndex(), 37);
        QCOMPARE(ui->ComboBox1->currentText(), QStringLiteral("MP3 Audio Standard Quality (128 Kbit/s, 48 kHz)"));
        QCOMPARE(ui->ComboBox2->currentIndex(), 0);
        QCOMPARE(SettingsStore().ReadInteger("FirstRun"), 1);
        QVERIFY(!SettingsStore().Exists("edOutputDir"));
        QVERIFY(!SettingsStore().Exists("ComboBox1"));
        QVERIFY(ui->btnDownload->isEnabled());
        QVERIFY(!ui->btnStop->isEnabled());
        QCOMPARE(ui->ProgressBar1->value(), 0);
    }

    // The volume list begins with a prompt at index 0, so for the plain levels the index equals
    // the decibels: a stored 20 shows "20 Decibels". The temporary folder exists on disk, which
    // keeps the fallback to the default folder out of play.
    void storedChoicesAreRestored()
    {
        QTemporaryDir music;
        const QString folder = music.path() + QLatin1Char('/');
        SettingsStore().WriteString("edOutputDir", folder);
        SettingsStore().WriteInteger("ComboBox1", 53);
        SettingsStore().WriteInteger("ComboBox2", 20);
        SettingsStore().WriteInteger("FirstRun", 7);
        auto *ui = Create();
        QCOMPARE(ui->edOutputDir->text(), folder);
        QCOMPARE(ui->ComboBox1->currentText(), QStringLiteral("Vorbis Audio (OGG)"));
        QCOMPARE(ui->ComboBox2->currentText(), QStringLiteral("20 Decibels"));
        // A first-run value that is already there is left alone; 1 is written on a first start.
        QCOMPARE(SettingsStore().ReadInteger("FirstRun"), 7);
    }

    // The fallback affects what is shown and leaves the stored path unchanged. A later start at
    // which the folder exists again can therefore show it, as storedChoicesAreRestored() does for
    // an existing one.
    void deletedFolderFallsBackAndStaysStored()
    {
        const QString gone = testsupport::IsolatedUserFolders::Root() + QStringLiteral("/gone/");
        SettingsStore().WriteString("edOutputDir", gone);
        auto *ui = Create();
        QCOMPARE(ui->edOutputDir->text(), DefaultOutputFolder());
        QVERIFY(QFileInfo(DefaultOutputFolder()).isDir());
        QCOMPARE(SettingsStore().ReadString("edOutputDir"), gone);
    }

    // A profile outside the list is the default one (a job never runs
    // without a profile); a volume outside it is no selection (no boost).
    void storedIndexOutsideTheList_data()
    {
        // One number is stored under both keys, while the expected results have a column for each
        // list, because the lists differ in length and in what they do with a number outside them.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("volume");
        QTest::newRow("inside") << 5 << 5 << 5;
        QTest::newRow("outside") << 99 << DefaultProfileIndex << -1;
        // Valid profile indexes run from 0 to ProfileCount - 1, so this is the smallest one too
        // large and catches a bound written with <= instead of <.
        QTest::newRow("one past the end") << ProfileCount << DefaultProfileIndex << -1;
        QTest::newRow("negative") << -3 << DefaultProfileIndex << -1;
    }
    void storedIndexOutsideTheList()
    {
        QFETCH(int, stored);
        QFETCH(int, profile);
        QFETCH(int, volume);
        SettingsStore().WriteInteger("ComboBox1", stored);
        SettingsStore().WriteInteger("ComboBox2", stored);
        auto *ui = Create();
        QCOMPARE(ui->ComboBox1->currentIndex(), profile);
        QCOMPARE(ui->ComboBox2->currentIndex(), volume);
        // Restoring does not write the choice back.
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), stored);
    }

    // Settings store list positions, not texts, so the order is part of the stored format: an
    // entry inserted in the middle would make an older stored 53 mean another profile. The counts
    // and the entries at both ends catch such a shift.
    void listsHoldEveryEntry()
    {
        auto *ui = Create();
        QCOMPARE(ui->ComboBox1->count(), 57);
        QCOMPARE(ui->ComboBox1->itemText(0), QStringLiteral("Advanced Audio Coding (AAC)"));
        QCOMPARE(ui->ComboBox1->itemText(5), QStringLiteral("Android (MP4) (600\u00D71024)"));
        QCOMPARE(ui->ComboBox1->itemText(7), QStringLiteral("Android (MP4) (800\u00D71280)"));
        QCOMPARE(ui->ComboBox1->itemText(56), QStringLiteral("Wave Audio (WAV)"));
        // Entries 5 and 7 hold one multiplication sign each, so a total of 2 proves that no other
        // entry has one.
        int multiplicationSigns = 0;
        for (int i = 0; i < ui->ComboBox1->count(); ++i)
            multiplicationSigns += ui->ComboBox1->itemText(i).count(QChar(0x00D7));
        QCOMPARE(multiplicationSigns, 2);
        QCOMPARE(ui->ComboBox1->isEditable(), false);
        // One prompt, twenty levels at indexes 1 to 20 and the loudness entry at 21 make 22.
        QCOMPARE(ui->ComboBox2->count(), 22);
        QCOMPARE(ui->ComboBox2->itemText(0), QStringLiteral("Select decibels..."));
        QCOMPARE(ui->ComboBox2->itemText(1), QStringLiteral("1 Decibels"));
        QCOMPARE(ui->ComboBox2->itemText(20), QStringLiteral("20 Decibels"));
        QCOMPARE(ui->ComboBox2->itemText(21), QStringLiteral("Normalise loudness (EBU R128)"));
    }

    // Positions are relative to the control's parent, as QWidget::geometry() reports them. The
    // right edges line up at 587: 19 + 568 for the progress bar, 466 + 121 for Stop and Open, 464
    // + 123 for Label5. An empty caption means that the text is not checked.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Image1") << "Image1" << QRect(0, 0, 608, 65) << "";
        QTest::newRow("Bevel1") << "Bevel1" << QRect(0, 65, 608, 2) << "";
        QTest::newRow("Label5") << "Label5" << QRect(464, 26, 123, 13) << "quarrivale.example";
        QTest::newRow("Image2") << "Image2" << QRect(373, 22, 65, 23) << "";
        QTest::newRow("Label1") << "Label1" << QRect(19, 88, 100, 13) << "Insert YouTube URL:";
        QTest::newRow("edURL") << "edURL" << QRect(19, 112, 314, 23) << "";
        QTest::newRow("btnDownload") << "btnDownload" << QRect(339, 111, 121, 25) << "Download";
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(19, 153, 568, 28) << "";
        QTest::newRow("btnStop") << "btnStop" << QRect(466, 111, 121, 25) << "Stop";
        QTest::newRow("Label2") << "Label2" << QRect(19, 196, 147, 13) << "Save output files in this folder:";
        QTest::newRow("edOutputDir") << "edOutputDir" << QRect(19, 219, 402, 23) << "";
        QTest::newRow("btnBrowse") << "btnBrowse" << QRect(427, 218, 33, 25) << "...";
        QTest::newRow("btnOpen") << "btnOpen" << QRect(466, 218, 121, 25) << "Open";
        QTest::newRow("Label3") << "Label3" << QRect(19, 256, 85, 13) << "Convert video to:";
        QTest::newRow("ComboBox1") << "ComboBox1" << QRect(19, 279, 314, 21) << "";
        QTest::newRow("Label4") << "Label4" << QRect(19, 314, 112, 13) << "Increase audio volume:";
        QTest::newRow("ComboBox2") << "ComboBox2" << QRect(19, 337, 217, 21) << "";
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        Create();
        // The lookup goes by object name, so renaming a control fails here even if its place is
        // right.
        auto *control = window->findChild<QWidget *>(name);
        QVERIFY(control);
        // Translatable labels grow to fit their text; the font here measures
        // a pixel or two wider than the design's.
        if (auto *label = qobject_cast<QLabel *>(control); label && name != QLatin1String("Label5"))
            geometry.setWidth(std::max(geometry.width(), label->fontMetrics().horizontalAdvance(label->text())));
        // For a label other than Label5 the expected width is the larger of the design's and the
        // text's: with a design of 100 and a text measuring 102, 102 is expected. Position and
        // height stay as designed.
        QCOMPARE(control->geometry(), geometry);
        // Reading the caption through the "text" property lets one line serve labels and buttons
        // alike.
        if (!caption.isEmpty())
            QCOMPARE(control->property("text").toString(), caption);
    }

    void windowProperties()
    {
        auto *ui = Create();
        QCOMPARE(window->windowTitle(), QStringLiteral("Quarrivale v1.3"));
        QCOMPARE(ui->clientArea->size(), QSize(608, 377));
        // Equal minimum and maximum sizes mean that the window cannot be resized, which the fixed
        // positions in layout_data() rely on.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // pixelSize() returns -1 for a font set in points, so this also pins that the size is
        // given in pixels and does not vary with the screen's resolution.
        QVERIFY(window->font().pixelSize() == 11);
        QVERIFY(ui->btnDownload->font().bold());
        QVERIFY(ui->Label5->font().bold());
        // Bold controls keep the window's face and size.
        for (QWidget *bold : {static_cast<QWidget *>(ui->Label5), static_cast<QWidget *>(ui->btnDownload)}) {
            QCOMPARE(bold->font().family(), window->font().family());
            QCOMPARE(bold->font().pixelSize(), 11);
        }
        QCOMPARE(ui->Label5->palette().color(QPalette::WindowText), QColor(Qt::white));
        // layout() does not let Label5 grow with its text, so the text has to fit the 123 designed
        // pixels in the font at hand.
        QVERIFY(ui->Label5->fontMetrics().horizontalAdvance(ui->Label5->text()) <= ui->Label5->width());
        QCOMPARE(ui->Label5->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ui->Image2->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ui->Label5->toolTip(), QStringLiteral("Visit our website"));
        QCOMPARE(ui->Image2->toolTip(), QStringLiteral("Follow us on Facebook"));
        QVERIFY(!ui->Image1->pixmap().isNull());
        // The picture is 2 pixels wider and 1 taller than its 608 by 65 control, so this shows
        // that the label keeps it at its own size instead of a scaled copy.
        QCOMPARE(ui->Image1->pixmap().size(), QSize(610, 66));
        QVERIFY(QImage(QStringLiteral(":/forms/banner.png")).hasAlphaChannel());
        QCOMPARE(ui->Image2->pixmap().size(), QSize(60, 23));
        QVERIFY(QImage(QStringLiteral(":/forms/badge.png")).hasAlphaChannel());
        // The banner's label and badge lie above the banner.
        const QObjectList order = ui->clientArea->children();
        // Qt paints sibling widgets in the order of the children list, later ones on top, so a
        // smaller index means lying underneath.
        QVERIFY(order.indexOf(ui->Image1) < order.indexOf(ui->Label5));
        QVERIFY(order.indexOf(ui->Image1) < order.indexOf(ui->Image2));
    }

    void menu()
    {
        auto *ui = Create();
        const QList<QAction *> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("Menu"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Help"));
        // Comparing whole lists pins order and completeness: an action added, removed or moved
        // fails here as well as a wrong one.
        QCOMPARE(ui->Menu1->actions(), (QList<QAction *>{ui->Settings1, ui->Exit1}));
        QCOMPARE(ui->Help1->actions(),
                 (QList<QAction *>{ui->Checkforupdates1, window->N1, ui->Facebook1, ui->Homepage1}));
        QVERIFY(window->N1->isSeparator());
        QCOMPARE(ui->Checkforupdates1->text(), QStringLiteral("Check for updates"));
        QCOMPARE(ui->Facebook1->text(), QStringLiteral("Follow us on Facebook"));
        QCOMPARE(ui->Homepage1->text(), QStringLiteral("Visit our website"));
    }

    // The focus chain links widgets whether or not they take the focus, which is why the progress
    // bar has its place between Download and Stop. The check asks for direct neighbours, so a new
    // control placed between two of these must be added to the list.
    void tabOrder()
    {
        auto *ui = Create();
        const QList<QWidget *> expected = {
            ui->edURL,   ui->btnDownload, ui->ProgressBar1,         ui->btnStop,  ui->edOutputDir, ui->btnBrowse,
            ui->btnOpen, ui->ComboBox1,   ui->cbxOneFilePerChapter, ui->ComboBox2};
        // Ten widgets give nine pairs; the last one's successor is not checked.
        for (qsizetype i = 0; i + 1 < expected.size(); ++i)
            QCOMPARE(expected[i]->nextInFocusChain(), expected[i + 1]);
    }

    // The label is a child of the bar, so its position counts from the bar's corner and not from
    // the window's. It starts hidden, with its own name as a placeholder text.
    void progressInfoLiesCentredOnTheBar()
    {
        auto *ui = Create();
        QCOMPARE(ui->stProgressInfo->parentWidget(), ui->ProgressBar1);
        QVERIFY(ui->stProgressInfo->isHidden());
        QCOMPARE(ui->stProgressInfo->text(), QStringLiteral("stProgressInfo"));
        const QSize size = ui->stProgressInfo->size();
        // The halves are rounded down separately, which matters for odd sizes: a width of 71 gives
        // 284 - 35 = 249, whereas (568 - 71) / 2 would give 248.
        QCOMPARE(ui->stProgressInfo->pos(), QPoint(568 / 2 - size.width() / 2, 28 / 2 - size.height() / 2));
        // Sized to its text in the window's font (Tahoma 8 pt where installed).
        const QFontMetrics metrics(ui->stProgressInfo->font());
        QCOMPARE(size, QSize(metrics.horizontalAdvance(QStringLiteral("stProgressInfo")), metrics.height()));
        // QFontInfo reports the font really used for drawing, where QFont would just repeat what
        // was asked for.
        QCOMPARE(QFontInfo(ui->stProgressInfo->font()).pixelSize(), 11);
    }

    // Stop, Exit and the window's close command, each with a job running:
    // which request each makes, whether the buttons go back to "no job", and
    // whether the window closes.
    void stopAndCloseCommands_data()
    {
        // The columns stop and close are the expected values of the job's two flags. Exit sets the
        // stop flag and closes the window itself, whereas the close box sets the close flag and
        // leaves the window open with the buttons as they were.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("buttonsFlip");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("the Stop button") << "stop" << true << false << true << true;
        QTest::newRow("Exit: stops, then closes") << "exit" << true << false << true << false;
        QTest::newRow("the close box") << "close box" << false << true << false << false;
    }
    void stopAndCloseCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, stop);
        QFETCH(bool, close);
        QFETCH(bool, buttonsFlip);
        QFETCH(bool, staysOpen);
        auto *ui = Create();
        window->show();
        // The window must be on screen first: the close event is sent to its native handle, and
        // isVisible() at the end would say nothing about a window that had not been shown.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // As while a job runs.
        ui->btnDownload->setEnabled(false);
        // No job is started; the buttons are set by hand to the opposite of their idle state, so
        // that a command which puts them back can be told from one that does not.
        ui->btnStop->setEnabled(true);
        if (command == QLatin1String("stop"))
            QTest::mouseClick(ui->btnStop, Qt::LeftButton);
        else if (command == QLatin1String("exit"))
            ui->Exit1->trigger();
        else // delivered as the window system delivers it
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle());
        // The click, the trigger and the synchronous close event have been handled by the time
        // they return, so the flags can be read without waiting.
        QCOMPARE(window->Job().stopRequested, stop);
        QCOMPARE(window->Job().closeRequested, close);
        QCOMPARE(ui->btnDownload->isEnabled(), buttonsFlip);
        QCOMPARE(ui->btnStop->isEnabled(), !buttonsFlip);
        QCOMPARE(window->isVisible(), staysOpen);
    }

    // The default profile is 37, so one press of Down stores 38. The volume starts at 0, so two
    // presses store 2.
    void listChangesAreStored()
    {
        auto *ui = Create();
        ui->ComboBox1->setFocus();
        QTest::keyClick(ui->ComboBox1, Qt::Key_Down);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox1"), 38);
        QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
        QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox2"), 2);
    }

    void browseStoresThePickedFolder()
    {
        auto *ui = Create();
        QTemporaryDir picked;
        // Has to come before the click below, which blocks until this has accepted the dialog.
        WhenFolderPickerOpens([&picked](QFileDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Select a folder"));
            dialog->setDirectory(picked.path());
            dialog->selectFile(picked.path());
            // QFileDialog declares accept() protected, while in QDialog it is public. The cast
            // makes it callable, and being virtual it still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(ui->btnBrowse, Qt::LeftButton);
        // The picker's path has no closing separator; the box and the setting are both expected to
        // have one.
        const QString shown = QDir::toNativeSeparators(picked.path() + QLatin1Char('/'));
        QCOMPARE(ui->edOutputDir->text(), shown);
        QCOMPARE(SettingsStore().ReadString("edOutputDir"), shown);
    }

    void pickerStartsAtTheOutputFolder_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("folder in the box") << true;
        QTest::newRow("missing folder: home") << false;
    }
    // The path is put straight into the box without being stored, so the test shows that the
    // picker starts from what the box holds.
    void pickerStartsAtTheOutputFolder()
    {
        QFETCH(bool, exists);
        auto *ui = Create();
        QTemporaryDir folder;
        ui->edOutputDir->setText(exists ? folder.path() + QLatin1Char('/')
                                        : folder.path() + QStringLiteral("/missing/"));
        QString shown;
        WhenFolderPickerOpens([&shown](QFileDialog *dialog) {
            // Read before the dialog is dismissed. Both sides of the later comparison go through
            // absolutePath(), which drops the closing separator that the box carries.
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(ui->btnBrowse, Qt::LeftButton);
        QCOMPARE(shown, exists ? QDir(folder.path()).absolutePath() : QDir::homePath());
    }

    void progressTextIsCentredOnTheBar()
    {
        auto *ui = Create();
        BarProgress progress(ui->ProgressBar1, ui->stProgressInfo);
        progress.ShowText(QStringLiteral("33% [ 1 bytes / 3 bytes ]"));
        QCOMPARE(ui->stProgressInfo->text(), QStringLiteral("33% [ 1 bytes / 3 bytes ]"));
        QCOMPARE(ui->stProgressInfo->parentWidget(), ui->ProgressBar1);
        // The text changes the label's width, so the expected place is worked out from its size
        // after ShowText(), with the same rounding as at start-up.
        QCOMPARE(ui->stProgressInfo->x(), ui->ProgressBar1->width() / 2 - ui->stProgressInfo->width() / 2);
        QCOMPARE(ui->stProgressInfo->y(), ui->ProgressBar1->height() / 2 - ui->stProgressInfo->height() / 2);
    }

    // The bar may lag behind the position to save redraws, while Position() must stay exact. The
    // test feeds small steps, notes the time of each change of the bar's value, and then checks
    // the spacing, the number of redraws and the end value.
    void barIsRedrawnOnlyWhenAPersonCouldSeeIt()
    {
        auto *ui = Create();
        QProgressBar *bar = ui->ProgressBar1;
        bar->setRange(0, 0);
        bar->setValue(0);
        BarProgress progress(bar, ui->stProgressInfo);
        // Over 568 pixels, one pixel stands for about 17,600 of these 10,000,000 units. The
        // maximum is set before the signal is connected, so setting up is not counted as a redraw.
        progress.SetMaximum(10000000);
        // When each redraw came: a busy machine only draws them further apart.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> redrawnAt;
        connect(bar, &QProgressBar::valueChanged, [&redrawnAt, &clock] { redrawnAt << clock.nsecsElapsed(); });
        // The 50,000 steps contain 250 waits, one per 20,000 units or a little over a pixel. Ten
        // of them, at the multiples of 500,000, last 40 ms, which is longer than the 33 ms between
        // redraws; the others last 2 ms.
        for (int position = 100; position <= 5000000; position += 100) {
            progress.SetPosition(position);
            // Holds after each step, whether or not that step was drawn.
            QCOMPARE(progress.Position(), position);
            // A pixel more (of its 568) every 2 ms or so, and now and then a pause.
            if (position % 20000 == 0)
                QTest::qWait(position % 500000 == 0 ? 40 : 2);
        }
        // About 30 redraws a second at most: 33 ms at least between two, on
        // the way between the ends; and one whenever it moved visibly after a
        // pause.
        for (qsizetype i = 1; i < redrawnAt.size(); ++i)
            QVERIFY2(redrawnAt[i] - redrawnAt[i - 1] >= 33'000'000,
                     qPrintable(QStringLiteral("redraw %1 came %2 us after the one before")
                                    .arg(i)
                                    .arg((redrawnAt[i] - redrawnAt[i - 1]) / 1000)));
        // Nine of the ten long pauses are followed by further steps, the last one coming at the
        // loop's end. Each of the nine leaves both time and movement for a redraw, so nine is a
        // minimum that a slow machine reaches too.
        QVERIFY(redrawnAt.size() >= 9);
        QVERIFY(bar->value() > 0 && bar->value() <= 5000000);
        progress.SetPosition(10000000);
        // Reaching the maximum is drawn at once, however short the time since the last redraw;
        // otherwise a finished job could leave the bar short of its end.
        QCOMPARE(bar->value(), 10000000);
        // Whoever moves the bar itself is seen.
        bar->setValue(0);
        QCOMPARE(progress.Position(), 0);
    }

    // Qt draws a progress bar whose minimum and maximum are both 0 as a moving busy indicator.
    // This bar must look empty instead, which is checked by comparing pictures.
    void barWithoutRangeIsDrawnEmpty()
    {
        auto *ui = Create();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QProgressBar *bar = ui->ProgressBar1;
        // A range of 0 to 1 at value 0 is an ordinary empty bar and gives the picture to compare
        // with.
        bar->setRange(0, 1);
        bar->setValue(0);
        const QImage empty = bar->grab().toImage();
        // The job's numbers: position 0, then maximum 0.
        bar->setMaximum(0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->grab().toImage(), empty);
        // Gives an animation time to start; a single picture taken at once could miss it.
        QTest::qWait(300);
        QCOMPARE(bar->grab().toImage(), empty);
        // The counter-check: at half of its range the picture must differ, which proves that the
        // comparison can see a filled bar.
        bar->setMaximum(10);
        bar->setValue(5);
        QVERIFY(bar->grab().toImage() != empty);
    }

    void longMessagesWrap_data()
    {
        QTest::addColumn<QString>("text");
        // The run of 200 letters offers no space to break at, so wrapping between words alone
        // would not keep this message within the width limit.
        QTest::newRow("path") << QStringLiteral("Cannot create the file \"%1/%2.flv\": File name too long")
                                     .arg(QDir::tempPath(), QString(200, u'x'));
        QTest::newRow("youtube-dl's reason") << QStringLiteral("Error: [youtube] clip01: ") + QString(40, u'w')
                + QStringLiteral(" Sign in to confirm your age. This video may be "
                                 "inappropriate for some users.");
    }
    void longMessagesWrap()
    {
        QFETCH(QString, text);
        QSize boxSize;
        int neededHeight = 0, labelHeight = 0, labelWidth = 0;
        QString shown, spoken, copied;
        // Queued first because ShowMessageBox() returns after the box is closed. The lambda copies
        // its measurements into the locals, since the box and its label may not be looked at
        // afterwards.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            boxSize = box->size();
            // The object name that QMessageBox itself gives to its text label.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            QVERIFY(label->isVisible());
            labelWidth = label->width();
            labelHeight = label->height();
            // The height the wrapped text needs at the label's present width. If it exceeded the
            // label's height, the last lines would be cut off.
            neededHeight = label->heightForWidth(label->width());
            shown = label->text();
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
            spoken = accessible ? accessible->text(QAccessible::Name) : QString();
            // Emptied so that a copy command which does nothing cannot pass with text left over
            // from before.
            QGuiApplication::clipboard()->clear();
            QTest::keySequence(box, QKeySequence::Copy);
            copied = QGuiApplication::clipboard()->text();
            box->accept();
        });
        ShowMessageBox(text, QStringLiteral("Quarrivale"), MessageIcon::Warning);
        // A default QSize is -1 by -1, so asking for a width above 0 also fails when the lambda
        // did not get as far as measuring the box.
        QVERIFY2(boxSize.width() > 0 && boxSize.width() <= 640, qPrintable(QString::number(boxSize.width())));
        // Every line fits the label, and the label's text is the message exactly.
        QVERIFY2(labelWidth >= 200 && neededHeight <= labelHeight, qPrintable(QString::number(labelWidth)));
        // Characters inserted to help the wrapping would show up in one of these three: the
        // label's text, the name given to screen readers, or the copied text.
        QCOMPARE(shown, text);
        QCOMPARE(spoken, text);
        QCOMPARE(copied, text);
    }

    void windowHasTheBadgeAsItsIcon()
    {
        Create();
        const QIcon icon = window->windowIcon();
        QVERIFY(!icon.isNull());
        // Each size has to be present in the icon itself, not merely obtainable by scaling. The
        // colours are then probed at places relative to the size: for 32 these are the corner (0,
        // 0), the disc at (16, 4) and the sign at (16, 16).
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            // The orange disc above the play sign, the dark sign in the middle.
            const QColor disc = image.pixelColor(size / 2, size / 8);
            QVERIFY2(disc.red() > 200 && disc.green() > 140 && disc.blue() < 100, qPrintable(disc.name()));
            const QColor sign = image.pixelColor(size / 2, size / 2);
            QVERIFY2(sign.red() < 80 && sign.blue() < 100, qPrintable(sign.name()));
        }
    }

    void windowIsCentredOnTheScreen()
    {
        Create();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The available area leaves out task bars and the like, and the frame includes the title
        // bar, so the window is centred as a person sees it. One pixel of tolerance absorbs the
        // rounding of the centres.
        const QRect area = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(
            std::abs(frame.center().x() - area.center().x()) <= 1
                && std::abs(frame.center().y() - area.center().y()) <= 1,
            qPrintable(
                QStringLiteral("%1,%2 in %3x%4").arg(frame.x()).arg(frame.y()).arg(area.width()).arg(area.height())));
    }

    // Becoming active, the window offers the clipboard's watch link to the
    // empty address box, selected so that typing replaces it; never text
    // that is no watch link, never over what the person typed.
    void clipboardLinkWhenActivated()
    {
        auto *ui = Create();
        const QString link = QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45");
        // Set before the window is shown, so that the first activation already finds text that is
        // no link.
        QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(ui->edURL->text(), QString());
        // The window reacts to becoming active, so it must first lose that state to another
        // window. Both waits are needed: the clipboard is looked at on activation, and that
        // arrives from the window system later than the call.
        const auto activateAgain = [this] {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        };
        QGuiApplication::clipboard()->setText(link);
        activateAgain();
        QCOMPARE(ui->edURL->text(), link);
        // The selection covers the whole link, so the next key typed replaces all of it.
        QCOMPARE(ui->edURL->selectedText(), link);
        ui->edURL->setText(QStringLiteral("typed"));
        QGuiApplication::clipboard()->setText(QStringLiteral("youtu.be/abc123DEF45"));
        activateAgain();
        QCOMPARE(ui->edURL->text(), QStringLiteral("typed"));
    }

    // A link dropped from a browser fills the empty box, as do several at
    // once; a dropped file does nothing.
    void droppedLinkFillsTheBox()
    {
        // A link left on the clipboard would fill the box when the window becomes active, and the
        // drop could then not be told from it.
        QGuiApplication::clipboard()->clear();
        auto *ui = Create();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // As the window system delivers a drop: it enters, then lets go.
        const auto drop = [this](QMimeData *data) {
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            // Cleared before sending, so that the state read afterwards is the window's own
            // answer. The drop event below is treated the same way.
            enter.ignore();
            QCoreApplication::sendEvent(window, &enter);
            // A window that refuses the entering drag is not sent the drop, so refusing here
            // already counts as doing nothing.
            if (!enter.isAccepted())
                return false;
            QDropEvent event(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            event.ignore();
            QCoreApplication::sendEvent(window, &event);
            return event.isAccepted();
        };
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4"))});
        QVERIFY(!drop(&file));
        QCOMPARE(ui->edURL->text(), QString());
        QMimeData link;
        link.setUrls({QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45"))});
        const bool taken = drop(&link);
        QCOMPARE(ui->edURL->text(), QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45"));
        QVERIFY(taken);
        // The box must be empty again, since a drop fills an empty one.
        ui->edURL->clear();
        QMimeData links;
        links.setUrls({QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45")),
                       QUrl(QStringLiteral("https://youtu.be/zyx987WVU65"))});
        QVERIFY(drop(&links));
        QCOMPARE(ui->edURL->text(),
                 QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45 "
                                "http://www.youtube.com/watch?v=zyx987WVU65"));
    }

    // Bold text is drawn with heavier strokes than the same text in the
    // regular weight, not merely spaced wider.
    void boldTextIsDrawnBold_data()
    {
        // The flag chooses the window to search, because object names repeat between windows: the
        // main window has a Label1 too, the caption above the address box.
        QTest::addColumn<bool>("inUpdateNotice");
        QTest::addColumn<QString>("name");
        QTest::newRow("Download") << false << "btnDownload";
        QTest::newRow("banner host") << false << "Label5";
        QTest::newRow("update notice's first line") << true << "Label1";
    }
    void boldTextIsDrawnBold()
    {
        QFETCH(bool, inUpdateNotice);
        QFETCH(QString, name);
        Create();
        QWidget *shown = inUpdateNotice ? static_cast<QWidget *>((&windows->Notice())) : window;
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        auto *widget = shown->findChild<QWidget *>(name);
        QVERIFY(widget);
        QVERIFY(widget->font().bold());
        // Measured twice on the same widget with just the weight changed in between, so text, size
        // and colours are alike in both. Against a regular 100, a bold 130 passes and 120 does
        // not.
        const double bold = testsupport::InkOfText(widget);
        QFont regular = widget->font();
        regular.setBold(false);
        widget->setFont(regular);
        const double plain = testsupport::InkOfText(widget);
        QVERIFY2(bold > 1.25 * plain, qPrintable(QStringLiteral("bold %1, regular %2").arg(bold).arg(plain)));
    }

    // The keys are added after the folder already shown, which gives the default folder followed
    // by "typed/". Neither typing nor a cancelled picker stores anything, so the next start shows
    // the default again.
    void cancelledBrowseAndTypedFolderAreNotStored()
    {
        auto *ui = Create();
        QTest::keyClicks(ui->edOutputDir, QStringLiteral("typed/"));
        WhenFolderPickerOpens([](QFileDialog *dialog) { dialog->reject(); });
        QTest::mouseClick(ui->btnBrowse, Qt::LeftButton);
        QCOMPARE(ui->edOutputDir->text(), DefaultOutputFolder() + QStringLiteral("typed/"));
        QVERIFY(!SettingsStore().Exists("edOutputDir"));
        // Destroyed before the next Create(), so that anything the window stored on its way out
        // would be seen by the second start.
        windows.reset();
        QCOMPARE(Create()->edOutputDir->text(), DefaultOutputFolder());
    }

    void linkCommandsOpenTheMakersPages()
    {
        auto *ui = Create();
        // Has to exist before the first command, since it collects the addresses that would
        // otherwise be opened.
        OpenedUrls opened;
        const QUrl home(QString::fromUtf8(BuildConfig::HomePageUrl));
        const QUrl social(QString::fromUtf8(BuildConfig::SocialPageUrl));
        ui->Facebook1->trigger();
        ui->Homepage1->trigger();
        QTest::mouseClick(ui->Image2, Qt::LeftButton);
        QTest::mouseClick(ui->Label5, Qt::LeftButton);
        // The order follows the four commands above: the two menu entries, then the badge and the
        // banner's label, which lead to the same two pages.
        QCOMPARE(opened.urls, (QList<QUrl>{social, home, social, home}));
        QCOMPARE(ui->Label5->text(), home.host());
    }

    // The first click finds the default folder, created at start-up. The second finds a path that
    // does not exist and must add nothing, so a single address is expected from two clicks.
    void openShowsOnlyAnExistingFolder()
    {
        auto *ui = Create();
        OpenedUrls opened;
        QTest::mouseClick(ui->btnOpen, Qt::LeftButton);
        ui->edOutputDir->setText(QStringLiteral("/no/such/folder/"));
        QTest::mouseClick(ui->btnOpen, Qt::LeftButton);
        // The folder without its closing separator, which a Windows shell would take for an escaped quote.
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(QDir(DefaultOutputFolder()).absolutePath())}));
        QVERIFY(!opened.urls.value(0).path().endsWith(u'/'));
    }

    void choicesAreReadFromTheControlsAtTheMomentOfTheCall()
    {
        auto *ui = Create();
        // Taken once and used throughout: the values returned change with the controls, so the
        // object answers from them at each call and not from a copy made earlier.
        const JobChoices &choices = window->Choices();
        QCOMPARE(choices.Profile().label, ProfileAt(DefaultProfileIndex).label);
        ui->ComboBox1->setCurrentText(QStringLiteral("Matroska Video (MKV)"));
        ui->ComboBox2->setCurrentIndex(20);
        ui->edOutputDir->setText(QStringLiteral("/somewhere/else/"));
        QCOMPARE(choices.Profile().extension, QStringLiteral("mkv"));
        QCOMPARE(choices.VolumeIndex(), 20);
        QCOMPARE(choices.OutputFolder(), QStringLiteral("/somewhere/else/"));
        // Nothing chosen: the default profile, as for a stored place outside the list.
        ui->ComboBox1->setCurrentIndex(-1);
        QCOMPARE(choices.Profile().label, ProfileAt(DefaultProfileIndex).label);
    }

    // The box serves sound profiles only; it is kept across runs.
    void oneFilePerChapterBox()
    {
        auto *ui = Create();
        const JobChoices &choices = window->Choices();
        QCOMPARE(ui->cbxOneFilePerChapter->accessibleName(), QStringLiteral("One file per chapter"));
        QVERIFY(!ui->cbxOneFilePerChapter->isChecked());
        // Enabled from the start because the default profile, an MP3 one, is a sound profile.
        QVERIFY(ui->cbxOneFilePerChapter->isEnabled());
        ui->cbxOneFilePerChapter->click();
        QVERIFY(choices.OneFilePerChapter());
        // Stored by the click itself. The second Create() below relies on that, as it builds the
        // new window while the old one still exists.
        QVERIFY(SettingsStore().ReadBool("cbxOneFilePerChapter"));
        ui->ComboBox1->setCurrentText(QStringLiteral("Matroska Video (MKV)"));
        QVERIFY(!ui->cbxOneFilePerChapter->isEnabled());
        ui->ComboBox1->setCurrentText(QStringLiteral("Vorbis Audio (OGG)"));
        QVERIFY(ui->cbxOneFilePerChapter->isEnabled());
        ui = Create();
        QVERIFY(ui->cbxOneFilePerChapter->isChecked());
        QVERIFY(ui->cbxOneFilePerChapter->isEnabled());
    }

    // The stored profile is text where a number is read. The message names the key at fault, and
    // the choices fall back to the defaults.
    void settingsErrorAtStartIsReportedOnce()
    {
        // In place before the window is built, because the message comes during start-up and a
        // real message box would wait for an answer.
        testsupport::MessageRecorder recorder;
        testsupport::WriteSettingsFile("ComboBox1=sz:thirty-seven\n");
        auto *ui = Create();
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY(recorder.messages[0].text.contains(QStringLiteral("ComboBox1")));
        QCOMPARE(recorder.messages[0].caption, QStringLiteral("Quarrivale"));
        // The rest of start-up was skipped, the window still works.
        QCOMPARE(ui->ComboBox1->currentIndex(), 37);
        // Storing still works after the failed start: one press of Down moves the volume from 0 to
        // 1 and saves it.
        QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
        QCOMPARE(SettingsStore().ReadInteger("ComboBox2"), 1);
    }

    void unwritableSettingsAreToldOncePerRun()
    {
#ifdef Q_OS_WIN
        QSKIP("The settings are a registry key on Windows: this user's rights on it are not a file's permissions");
#else
        // Created while the settings can still be written, so the failures start with the changes
        // below and not during start-up.
        auto *ui = Create();
        testsupport::MessageRecorder recorder;
        // A folder where the new settings file must be written makes every write fail.
        const QString blocker = testsupport::SettingsFilePath() + QStringLiteral(".new-")
            + QString::number(QCoreApplication::applicationPid());
        // The settings are first written to a new file whose name ends in this process's id. A
        // folder of that name cannot be opened as a file, and this works whatever rights the user
        // running the tests has.
        QVERIFY(QDir().mkpath(blocker));
        ui->ComboBox2->setFocus();
        QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
        QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
        ui->ComboBox1->setCurrentIndex(3);
        // Lets messages that were put off to the event loop arrive before they are counted.
        QCoreApplication::processEvents();
        // Removed ahead of the checks, since a failed check returns at once and would leave the
        // folder blocking later tests.
        QDir(blocker).removeRecursively();
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY2(
            recorder.messages[0].text.contains(testsupport::SettingsFilePath() + QStringLiteral(" cannot be written")),
            qPrintable(recorder.messages[0].text));
        QCOMPARE(recorder.messages[0].icon, MessageIcon::Warning);
        // The choice stays in the control although it could not be stored, so it still holds for
        // the present run.
        QCOMPARE(ui->ComboBox2->currentIndex(), 2);
        QVERIFY(!SettingsStore().Exists("ComboBox2"));
#endif
    }

    // Settings that cannot be read: the program starts on its defaults, as on
    // a first start, says so once, and leaves the file as it was.
    void unreadableSettingsStartOnDefaults()
    {
#ifdef Q_OS_WIN
        QSKIP("The settings are a registry key on Windows: this user's rights on it are not a file's permissions");
#else
        QTemporaryDir music;
        SettingsStore().WriteString("edOutputDir", music.path() + QLatin1Char('/'));
        SettingsStore().WriteInteger("ComboBox1", 53);
        // A language is stored and a pack for it is put in place below, so that a start which did
        // read the settings would visibly use it.
        SettingsStore().WriteString("cbLang", "Deutsch");
        const QString pack = GetAppFolder() + QStringLiteral("Langs/Deutsch.ini");
        testsupport::WriteWholeFile(pack,
                                    testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsMex3=Ungültig.\r\n")));
        const QString file = testsupport::SettingsFilePath();
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Kept to show at the end that neither the start nor the change of volume touched the
        // file.
        const QByteArray before = stored.readAll();
        stored.close();
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        testsupport::MessageRecorder recorder;
        {
            // Lasts for the block, which covers both the start and the attempt to store a choice.
            // The permissions are put back after it ends.
            testsupport::FilePermissionsEnforced enforced;
            auto *ui = Create();
            QCoreApplication::processEvents();
            QCOMPARE(ui->edOutputDir->text(), DefaultOutputFolder());
            QVERIFY(QFileInfo(DefaultOutputFolder()).isDir());
            QCOMPARE(ui->ComboBox1->currentIndex(), 37);
            // Index 0 and not -1: the pack is found and listed, so the next check shows that the
            // language was not chosen, rather than not available.
            QCOMPARE(testsupport::SettingsDialogControls(&windows->Settings()).cbLang->findText("Deutsch"), 0);
            QVERIFY(testsupport::SettingsDialogControls(&windows->Settings()).cbLang->currentText() != "Deutsch");
            QVERIFY(!windows->Texts().PackFile().endsWith(QStringLiteral("Deutsch.ini")));
            // A change after the failed reading must neither overwrite the file nor bring a second
            // message.
            QTest::keyClick(ui->ComboBox2, Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        // Restored before the remaining checks, because the file has to be read again below and a
        // failed check would skip anything after it. The pack is removed for the same reason, so
        // that later tests do not list it.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(pack);
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY2(recorder.messages[0].text.contains(file + QStringLiteral(" cannot be read: Permission denied")),
                 qPrintable(recorder.messages[0].text));
        QVERIFY(QFile::exists(file));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
#endif
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included after the class, as the next line does.
QUARRIVALE_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
