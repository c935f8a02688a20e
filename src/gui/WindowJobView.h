#pragma once

#include "core/job/JobChoices.h"
#include "core/job/JobView.h"
#include "core/job/SavedVideos.h"
#include "gui/BarProgress.h"

class SettingsDialog;
namespace Ui {
class MainWindow;
}

// The main window's side of the download job: its buttons, bar, label,
// message boxes and the completion sound show what the job reports, and its
// controls tell the job the choices of the moment.
class WindowJobView : public JobView, public JobChoices {
public:
    explicit WindowJobView(Ui::MainWindow *ui);
    void UseSettings(SettingsDialog *settings) { settings_ = settings; }
    // Told each message before its box shows.
    void BeforeEachMessage(std::function<void(const QString &text)> told) { beforeMessage_ = std::move(told); }
    // What taking the offer to update youtube-dl does.
    void OnYoutubeDlUpdateWanted(std::function<void()> wanted) { updateWanted_ = std::move(wanted); }

    void SetDownloadEnabled(bool enabled) override;
    void SetStopEnabled(bool enabled) override;
    ProgressSink &Progress() override { return progress_; }
    void ShowProgressLabel() override;
    void HideProgressLabel() override;
    void ShowMessage(const QString &text, JobMessageKind kind) override;
    void PlaySound(const QString &wavPath, std::function<void()> done) override;
    bool MendYoutubeDl(std::function<void(bool newest)> done) override;
    void VideoSaved(const QString &videoId, const QString &file, const QString &saved) override;
    const SavedVideos &Saved() const { return saved_; }
    // Told after a video was noted as saved, so that a trouble with the file is told.
    void AfterEachSavedVideo(std::function<void()> noted) { afterSaved_ = std::move(noted); }

    QString OutputFolder() const override;
    const OutputProfile &Profile() const override;
    int VolumeIndex() const override;
    bool PlaySoundWhenDone() const override;
    bool WriteTags() const override;
    bool AlwaysEncode() const override;
    SubtitleKind Subtitles() const override;
    QString PartFrom() const override;
    QString PartTo() const override;
    bool OneFilePerChapter() const override;
    QStringList SubtitleLanguages() const override;
    QString CookiesBrowser() const override;
    QString JsRuntimeChoice() const override;

private:
    Ui::MainWindow *ui_;
    SettingsDialog *settings_ = nullptr;
    BarProgress progress_;
    std::function<void()> updateWanted_;
    std::function<void(const QString &)> beforeMessage_;
    std::function<void()> afterSaved_;
    SavedVideos saved_;
};
