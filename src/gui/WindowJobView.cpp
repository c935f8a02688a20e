/*
 * Shows what a download job reports in the main window's widgets and answers the job's questions
 * about the person's choices. Those answers are read from the widgets and the settings dialog at
 * each call, with no copy kept here. The dialog is handed in after construction through
 * UseSettings, so each use of it allows for its absence with a fixed answer. A saved video is
 * recorded first and then announced, so that a listener finds it in the record.
 */
#include "gui/WindowJobView.h"

#include "gui/CompletionSound.h"
#include "gui/MessageBox.h"
#include "gui/SettingsDialog.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

WindowJobView::WindowJobView(Ui::MainWindow *ui) : ui_(ui), progress_(ui->ProgressBar1, ui->stProgressInfo)
{
}

void WindowJobView::SetDownloadEnabled(bool enabled)
{
    ui_->btnDownload->setEnabled(enabled);
}

void WindowJobView::SetStopEnabled(bool enabled)
{
    ui_->btnStop->setEnabled(enabled);
}

void WindowJobView::ShowProgressLabel()
{
    ui_->stProgressInfo->clear();
    ui_->stProgressInfo->show();
}

void WindowJobView::HideProgressLabel()
{
    ui_->stProgressInfo->hide();
}

void WindowJobView::ShowMessage(const QString &text, JobMessageKind kind)
{
    if (beforeMessage_)
        beforeMessage_(text);
    // Both kinds are troubles that updating youtube-dl may mend. The offer also needs the dialog,
    // which gives the button's caption, and a handler to run; lacking either, the text goes to the
    // plain box below with a warning icon.
    const bool offersUpdate = kind == JobMessageKind::OutdatedYoutubeDl || kind == JobMessageKind::MissingJsRuntime;
    if (offersUpdate && settings_ && updateWanted_) {
        if (ShowMessageBoxWithOffer(text, QCoreApplication::applicationName(), MessageIcon::Warning,
                                    settings_->UpdateYoutubeDlCaption()))
            // Once the job has ended, not inside its last step.
            QTimer::singleShot(0, updateWanted_);
        return;
    }
    ShowMessageBox(text, QCoreApplication::applicationName(),
                   kind == JobMessageKind::Error ? MessageIcon::Error : MessageIcon::Warning);
}

void WindowJobView::PlaySound(const QString &wavPath, std::function<void()> done)
{
    PlaySoundThen(wavPath, std::move(done));
}

bool WindowJobView::MendYoutubeDl(std::function<void(bool newest)> done)
{
    // Without the dialog the answer is false and done is dropped without being called.
    return settings_ && settings_->MendYoutubeDl(std::move(done));
}

void WindowJobView::VideoSaved(const QString &videoId, const QString &file, const QString &saved)
{
    // Not being able to remember it costs only a question later: no word of
    // it, but of a file that cannot be opened or was damaged.
    const QFileInfo kind(file);
    // The folder and kind come from the file itself, not from the window's controls, which may
    // have changed since: "/v/a.b.mp4" is noted under "/v" and "mp4".
    saved_.Remember(kind.absolutePath(), videoId, kind.suffix(), saved);
    if (afterSaved_)
        afterSaved_();
}

QString WindowJobView::OutputFolder() const
{
    return ui_->edOutputDir->text();
}

const OutputProfile &WindowJobView::Profile() const
{
    return ProfileAt(ui_->ComboBox1->currentIndex());
}

int WindowJobView::VolumeIndex() const
{
    return ui_->ComboBox2->currentIndex();
}

bool WindowJobView::PlaySoundWhenDone() const
{
    return settings_ && settings_->PlaySoundWhenDone();
}

bool WindowJobView::WriteTags() const
{
    // Without the dialog tags are written, while the other switches count as off.
    return !settings_ || settings_->WriteTags();
}

bool WindowJobView::AlwaysEncode() const
{
    return settings_ && settings_->AlwaysEncode();
}

QString WindowJobView::PartFrom() const
{
    return ui_->edFrom->text();
}

QString WindowJobView::PartTo() const
{
    return ui_->edTo->text();
}

bool WindowJobView::OneFilePerChapter() const
{
    return ui_->cbxOneFilePerChapter->isChecked();
}

SubtitleKind WindowJobView::Subtitles() const
{
    return settings_ ? settings_->Subtitles() : SubtitleKind::None;
}

QStringList WindowJobView::SubtitleLanguages() const
{
    return settings_ ? settings_->SubtitleLanguages() : QStringList();
}

QString WindowJobView::CookiesBrowser() const
{
    return settings_ ? settings_->CookiesBrowser() : QString();
}

QString WindowJobView::JsRuntimeChoice() const
{
    return settings_ ? settings_->JsRuntimeChoice() : QString();
}
