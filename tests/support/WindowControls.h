/*
 * Collects pointers to the named controls of three windows, so that a test can click, type and
 * read without searching for itself. Each struct takes a window that is already built and looks up
 * its controls once, in the constructor. A name that is not found, or belongs to an object of
 * another class, leaves a null pointer and no error, so a renamed control shows up only when a
 * test uses it.
 */
#pragma once

// The windows' controls, found by the object names that the language packs
// and the stored settings use, for the tests to act on as a person would.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace testsupport {

// A snapshot of the main window: controls created after construction are not picked up, so build
// it once the window is complete. Being explicit, the constructor keeps a bare widget pointer from
// turning into this struct unnoticed.
struct MainWindowControls {
    explicit MainWindowControls(QWidget *window)
    {
        // findChild searches the whole tree below the window, not just direct children, so
        // controls nested in this area are found from the window too. Asking for a plain QWidget
        // accepts a widget of any class.
        clientArea = window->findChild<QWidget *>(QStringLiteral("clientArea"));
        Label1 = window->findChild<QLabel *>(QStringLiteral("Label1"));
        // The type is part of the search: this lookup succeeds only if the picture is shown by a
        // QLabel.
        Image1 = window->findChild<QLabel *>(QStringLiteral("Image1"));
        // QLabel derives from QFrame, so a label of this name would match as well.
        Bevel1 = window->findChild<QFrame *>(QStringLiteral("Bevel1"));
        Label2 = window->findChild<QLabel *>(QStringLiteral("Label2"));
        Label3 = window->findChild<QLabel *>(QStringLiteral("Label3"));
        Label4 = window->findChild<QLabel *>(QStringLiteral("Label4"));
        Label5 = window->findChild<QLabel *>(QStringLiteral("Label5"));
        Image2 = window->findChild<QLabel *>(QStringLiteral("Image2"));
        stProgressInfo = window->findChild<QLabel *>(QStringLiteral("stProgressInfo"));
        edURL = window->findChild<QLineEdit *>(QStringLiteral("edURL"));
        btnDownload = window->findChild<QPushButton *>(QStringLiteral("btnDownload"));
        ProgressBar1 = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
        btnStop = window->findChild<QPushButton *>(QStringLiteral("btnStop"));
        edOutputDir = window->findChild<QLineEdit *>(QStringLiteral("edOutputDir"));
        btnBrowse = window->findChild<QPushButton *>(QStringLiteral("btnBrowse"));
        btnOpen = window->findChild<QPushButton *>(QStringLiteral("btnOpen"));
        ComboBox1 = window->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        ComboBox2 = window->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
        cbxOneFilePerChapter = window->findChild<QCheckBox *>(QStringLiteral("cbxOneFilePerChapter"));
        // Menus are found through object ownership, not through what the menu bar displays, so
        // they must have the window among their ancestors.
        MainMenu1 = window->findChild<QMenuBar *>(QStringLiteral("MainMenu1"));
        Menu1 = window->findChild<QMenu *>(QStringLiteral("Menu1"));
        Help1 = window->findChild<QMenu *>(QStringLiteral("Help1"));
        // Actions are not widgets, but findChild works on any QObject, so they are found the same
        // way when they are owned below the window.
        Settings1 = window->findChild<QAction *>(QStringLiteral("Settings1"));
        Exit1 = window->findChild<QAction *>(QStringLiteral("Exit1"));
        Checkforupdates1 = window->findChild<QAction *>(QStringLiteral("Checkforupdates1"));
        Facebook1 = window->findChild<QAction *>(QStringLiteral("Facebook1"));
        Homepage1 = window->findChild<QAction *>(QStringLiteral("Homepage1"));
    }
    // The struct owns none of these objects. The pointers dangle once the window destroys its
    // controls, so it must not be used after the window is gone.
    QWidget *clientArea = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *stProgressInfo = nullptr;
    QLineEdit *edURL = nullptr;
    QPushButton *btnDownload = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnStop = nullptr;
    QLineEdit *edOutputDir = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnOpen = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QCheckBox *cbxOneFilePerChapter = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Menu1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Settings1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Checkforupdates1 = nullptr;
    QAction *Facebook1 = nullptr;
    QAction *Homepage1 = nullptr;
};

// Names such as Label1 and Bevel1 also occur in the main window, so the widget passed in decides
// which control is meant: give the dialog itself, not its parent.
struct SettingsDialogControls {
    explicit SettingsDialogControls(QWidget *window)
    {
        CheckBox1 = window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        cbxNotifyOnNewVersion = window->findChild<QCheckBox *>(QStringLiteral("cbxNotifyOnNewVersion"));
        cbxWriteTags = window->findChild<QCheckBox *>(QStringLiteral("cbxWriteTags"));
        cbxAlwaysEncode = window->findChild<QCheckBox *>(QStringLiteral("cbxAlwaysEncode"));
        cbxMendYoutubeDl = window->findChild<QCheckBox *>(QStringLiteral("cbxMendYoutubeDl"));
        Bevel1 = window->findChild<QFrame *>(QStringLiteral("Bevel1"));
        Label1 = window->findChild<QLabel *>(QStringLiteral("Label1"));
        cbLang = window->findChild<QComboBox *>(QStringLiteral("cbLang"));
        Bevel2 = window->findChild<QFrame *>(QStringLiteral("Bevel2"));
        // Looked up as a plain QWidget, so the panel may be of any widget class.
        Panel1 = window->findChild<QWidget *>(QStringLiteral("Panel1"));
        btnOK = window->findChild<QPushButton *>(QStringLiteral("btnOK"));
    }
    // Borrowed from the dialog and valid only as long as it lives; a dialog opened again as a new
    // object needs a new struct.
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *cbxNotifyOnNewVersion = nullptr;
    QCheckBox *cbxWriteTags = nullptr;
    QCheckBox *cbxAlwaysEncode = nullptr;
    QCheckBox *cbxMendYoutubeDl = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbLang = nullptr;
    QFrame *Bevel2 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *btnOK = nullptr;
};

// For the window with a yes and a no button. It shares several names with the other two windows,
// so it too must be given its own window.
struct UpdateNoticeControls {
    explicit UpdateNoticeControls(QWidget *window)
    {
        Label1 = window->findChild<QLabel *>(QStringLiteral("Label1"));
        Label2 = window->findChild<QLabel *>(QStringLiteral("Label2"));
        Label3 = window->findChild<QLabel *>(QStringLiteral("Label3"));
        Label4 = window->findChild<QLabel *>(QStringLiteral("Label4"));
        Bevel1 = window->findChild<QFrame *>(QStringLiteral("Bevel1"));
        Panel1 = window->findChild<QWidget *>(QStringLiteral("Panel1"));
        // Null if the window has no push button of this name; check before clicking when a window
        // may lack it.
        btnYes = window->findChild<QPushButton *>(QStringLiteral("btnYes"));
        btnNo = window->findChild<QPushButton *>(QStringLiteral("btnNo"));
    }
    // The same borrowing applies: copying the struct copies the pointers, and both copies then
    // refer to the same controls.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QFrame *Bevel1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
};

} // namespace testsupport
