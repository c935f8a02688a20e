#include "app/CompositionRoot.h"

#include "core/job/FollowedPlaylists.h"
#include "gui/MainWindow.h"
#include "gui/MessageBox.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"

#include <QTimer>

CompositionRoot::CompositionRoot()
{
    // Told once the windows are up, not in the middle of building them.
    store_.SetProblemListener([this](const Message &message) {
        QTimer::singleShot(0, [this, message] {
            ShowMessageBox(translator_.Text(message), QStringLiteral("Warning"), MessageIcon::Warning);
        });
    });
    mainWindow_ = std::make_unique<MainWindow>(store_, translator_);
    updateNotice_ = std::make_unique<UpdateNotice>(store_, translator_, checker_);
    settingsDialog_ = std::make_unique<SettingsDialog>(store_, translator_, keeper_,
                                                       QList<QWidget *>{mainWindow_.get(), updateNotice_.get()});
    mainWindow_->Connect(*settingsDialog_, *updateNotice_, checker_);
    updateNotice_->Connect(*mainWindow_, *settingsDialog_);
    updateNotice_->HoldWhileBusy([this] { return mainWindow_->Busy(); });
    updateNotice_->AlongWithTheDailyCheck([this] { keeper_.UpdateIfDue(); });
    // The followed playlists are listed at start and then every day while
    // the program runs, whatever the update notice's setting.
    auto *followedTimer = new QTimer(mainWindow_.get());
    followedTimer->setInterval(FollowedCheckIntervalMs());
    QObject::connect(followedTimer, &QTimer::timeout, mainWindow_.get(), [this] { CheckFollowedPlaylists(); });
    QObject::connect(mainWindow_.get(), &MainWindow::JobFinished, mainWindow_.get(), [this] {
        if (std::exchange(followedHeld_, false))
            QTimer::singleShot(0, mainWindow_.get(), [this] { CheckFollowedPlaylists(); });
    });
    // Once the window is up: what the last run left first, then what the
    // followed playlists have gained.
    QTimer::singleShot(0, mainWindow_.get(), [this, followedTimer] {
        mainWindow_->OfferKeptQueue();
        CheckFollowedPlaylists();
        followedTimer->start();
    });
    QObject::connect(&keeper_, &YoutubeDlKeeper::FailedTwiceInARow, [this](const Message &reason) {
        ShowMessageBox(FilledText(translator_.Text(Texts::YoutubeDlUpdateFailed), {translator_.Text(reason)}),
                       QStringLiteral("Warning"), MessageIcon::Warning);
    });
}

void CompositionRoot::CheckFollowedPlaylists()
{
    // Its bar and buttons are the queue's too.
    followedHeld_ = mainWindow_->Job().running;
    if (!followedHeld_)
        mainWindow_->CheckFollowedPlaylists();
}

// The windows go first, the checker (which ends late update checks) last.
CompositionRoot::~CompositionRoot()
{
    settingsDialog_.reset();
    updateNotice_.reset();
    mainWindow_.reset();
}
