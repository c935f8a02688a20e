#pragma once

#include "core/job/JobControl.h"
#include "core/update/UpdateCheck.h"

#include <QMainWindow>

#include <memory>

class DownloadJob;
class DownloadQueue;
class WindowQueue;
class JobChoices;
class QAction;
class WindowJobView;
class DesktopStatus;
class QCloseEvent;
class QShowEvent;
class SettingsDialog;
class SettingsStore;
class Translator;
class UpdateChecker;
class UpdateNotice;
namespace Ui {
class MainWindow;
}

// The main window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SettingsStore &store, const Translator &translator, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The other windows that its commands open, and the update check that
    // Help > Check for updates runs.
    void Connect(SettingsDialog &settings, UpdateNotice &notice, UpdateChecker &checker);

    // What the download job has been told and whether it runs.
    const JobControl &Job() const;
    // Whether a video, of the window's job or of the queue, is under way.
    bool Busy() const;
    // The videos queued, one at a time.
    const DownloadQueue &Queue() const;
    // Where this copy keeps its queue.
    const QString &QueueFile() const;
    // Offers to go on with the queue that the last run left.
    void OfferKeptQueue();
    // Queues the new videos of the followed playlists.
    void CheckFollowedPlaylists();
    // The choices the job reads from the window when it needs them.
    const JobChoices &Choices() const;
    // A link from the clipboard or a drop: the address box takes it, selected,
    // when the rule allows (see OfferedLink); whether it did.
    bool OfferLink(const QString &text);
    QAction *N1 = nullptr;

signals:
    // A download job has ended and the window is ready for the next.
    void JobFinished();

public slots:
    void RestoreChoices();
    void DownloadClicked();
    void StopClicked();
    void BrowseClicked();
    void OpenClicked();
    void ProfileChosen();
    void ShowChapterFilesChoice();
    void ChapterFilesChosen();
    void VolumeChosen();
    void SettingsChosen();
    void ExitChosen();
    void CheckForUpdatesChosen();
    void UpdateCheckAnswered(const UpdateAnswer &answer);
    void FacebookChosen();
    void FacebookBadgeClicked();
    void HomePageChosen();
    void HomePageClicked();

protected:
    void showEvent(QShowEvent *event) override;
    // Becoming active offers the clipboard's link to the address box.
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyLayoutSettings();
    void PlaceQueueList();
    void FitHeight(bool queueShown);
    void ConnectHandlers();

    std::unique_ptr<Ui::MainWindow> ui_;
    SettingsStore &store_;
    const Translator &translator_;
    SettingsDialog *settings_ = nullptr;
    UpdateNotice *notice_ = nullptr;
    UpdateChecker *checker_ = nullptr;
    bool centred_ = false;
    std::unique_ptr<WindowJobView> jobView_;
    std::unique_ptr<DownloadJob> job_;
    std::unique_ptr<WindowQueue> queue_;
    QString lastJobLink_;
    std::unique_ptr<DesktopStatus> desktop_;
    int desktopPercent_ = -1;
    void ShowProgressOnTheDesktop(int value);
    void TellTheDesktopTheJobEnded();
    void ClearDesktopProgress();
};

// The host shown on the banner: that of the home page address.
QString HomePageHost();
