#include "gui/MainWindow.h"

#include "ui_MainWindow.h"

#include "gui/CompletionSound.h"
#include "core/EncoderRun.h"
#include "core/HttpDownload.h"
#include "core/JobFileNames.h"
#include "core/JobFolder.h"
#include "core/JobControl.h"
#include "gui/MessageBox.h"
#include "gui/SettingsDialog.h"
#include "gui/ProgressDisplay.h"
#include "core/OutputProfiles.h"
#include "core/StreamAddress.h"
#include "core/VideoLink.h"
#include "gui/SettingsDialog.h"
#include "core/Translator.h"
#include "core/Paths.h"
#include "core/Files.h"
#include "core/Processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <filesystem>

namespace {

// Marks the job as running for as long as it is in scope, also when a step
// raises a failure that ends the handler.
class RunningJob {
public:
    explicit RunningJob(JobControl &job) : job_(job) { job_.running = true; }
    ~RunningJob() { job_.running = false; }
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;

private:
    JobControl &job_;
};

void ShowJobMessage(const QString &text)
{
    ShowMessageBox(text, QCoreApplication::applicationName(), MessageIcon::Warning);
}

void ReturnToIdle(Ui::MainWindow *ui)
{
    ui->btnDownload->setEnabled(true);
    ui->btnStop->setEnabled(false);
}

void TransferCleanUp(Ui::MainWindow *ui)
{
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ui->stProgressInfo->hide();
}

// The files of a job that has got as far as its conversion.
struct ConversionFiles {
    std::unique_ptr<JobFolder> folder;   // removed with all it holds at the job's end
    QString download;
    QString partial;   // what FFmpeg writes
    QString output;    // what the partial file becomes on success
};

void ConversionCleanUp(Ui::MainWindow *ui, const ConversionFiles &files)
{
    // What FFmpeg said stays for a look after the job.
    files.folder->KeepLog();
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ForceDeleteFile(files.partial);
    ui->stProgressInfo->hide();
    ForceDeleteFile(files.download);
}

void ShortCleanUp(Ui::MainWindow *ui, const ConversionFiles &files)
{
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ui->stProgressInfo->hide();
    ForceDeleteFile(files.download);
}

void SuccessFinish(Ui::MainWindow *ui, const ConversionFiles &files, bool playSound)
{
    ui->stProgressInfo->hide();
    ui->ProgressBar1->setValue(0);
    ForceDeleteFile(files.download);
    const QString sound = GetAppFolder() + QStringLiteral("sound") + PathDelimiter() + QStringLiteral("success.wav");
    if (playSound && QFileInfo::exists(sound))
        PlaySoundAndWait(sound);
    ReturnToIdle(ui);
}

// Puts the finished conversion in place of the result, replacing an earlier
// file of that name. Empty on success, otherwise why it failed.
QString MovePartialIntoPlace(const ConversionFiles &files)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(files.partial).toStdString()),
                            std::filesystem::path(QFile::encodeName(files.output).toStdString()), error);
    if (!error)
        return {};
    return QStringLiteral("Cannot replace the file \"%1\": %2")
        .arg(QDir::toNativeSeparators(files.output), QString::fromLocal8Bit(error.message()));
}

// Decides how a finished conversion ended, tells the user, and cleans up.
void FinishConversion(Ui::MainWindow *ui, const ConversionFiles &files, const JobControl &job,
                      const Translator &translator, bool playSound)
{
    // Closing the window ends the conversion half-way as Stop does; its
    // result is no finished file.
    if (job.StopOrCloseRequested()) {
        ConversionCleanUp(ui, files);
        return;
    }
    if (!job.encoderError.isEmpty()) {
        ShowJobMessage(translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + job.encoderError);
        ConversionCleanUp(ui, files);
        return;
    }
    if (GetFileSize64(files.partial) <= SmallestResultBytes) {
        ShowJobMessage(translator.Text(Texts::CannotDownload));
        ConversionCleanUp(ui, files);
        return;
    }
    if (QFileInfo::exists(files.partial)) {
        if (const QString failure = MovePartialIntoPlace(files); !failure.isEmpty()) {
            ShowJobMessage(translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + failure);
            ConversionCleanUp(ui, files);
            return;
        }
        SuccessFinish(ui, files, playSound);
        return;
    }
    ShowJobMessage(translator.Text(Texts::CannotDownload));
    ShortCleanUp(ui, files);
}

// What the user is told when youtube-dl gave no address.
QString NoStreamAddressMessage(const QString &youtubeDlOutput, const Translator &translator)
{
    const QString reason = YoutubeDlFailureReason(youtubeDlOutput);
    return reason.isEmpty() ? translator.Text(Texts::CannotDownload) : translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + reason;
}

// From the stream address to the outcome: the steps that have files to
// clean up and that Stop and the close command can end.
void TransferAndConvert(const MainWindow &window, Ui::MainWindow *ui, const QString &link, const QString &title,
                        ConversionFiles &files, JobControl &job, const Translator &translator, bool playSound)
{
    QString refusal;
    files.folder = JobFolder::Create(refusal);
    if (!files.folder) {
        ShowJobMessage(translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + refusal);
        TransferCleanUp(ui);
        return;
    }
    QFile::remove(GetTempFolder() + QStringLiteral("YTDL.log"));
    const QString streamAddress = ResolveStreamAddress(link, job);
    if (job.StopOrCloseRequested()) {
        TransferCleanUp(ui);
        return;
    }
    if (!IsStreamAddress(streamAddress)) {
        ShowJobMessage(NoStreamAddressMessage(streamAddress, translator));
        TransferCleanUp(ui);
        return;
    }
    files.download = files.folder->Path() + title + QStringLiteral(".flv");

    ui->stProgressInfo->clear();
    ui->stProgressInfo->show();
    BarProgress progress(ui->ProgressBar1, ui->stProgressInfo);
    switch (DownloadFile(streamAddress, files.download, progress, job)) {
    case TransferOutcome::Complete:
        break;
    case TransferOutcome::Stopped:
        TransferCleanUp(ui);
        return;
    case TransferOutcome::Failed:
        ShowJobMessage(translator.Text(Texts::CannotDownload));
        TransferCleanUp(ui);
        return;
    }

    ui->ProgressBar1->setValue(0);
    ShowProgressText(ui->ProgressBar1, ui->stProgressInfo, translator.Text(Texts::Converting));
    // The folder, profile and volume count as they are now, after the transfer.
    if (!UsableOutputFolder(ui->edOutputDir->text())) {
        ShowJobMessage(translator.Text(Texts::FolderMissing));
        ShortCleanUp(ui, files);
        return;
    }
    const QString folder = IncludeTrailingPathDelimiter(ui->edOutputDir->text());
    const QString outputTitle = TitleThatFits(title, MaxFileNameBytes(folder));
    const QString extension = window.ChosenExtension();
    files.output = folder + outputTitle + QLatin1Char('.') + extension;
    files.partial = PartialOutputPath(folder, outputTitle, extension);
    if (const QString failure = CreateEmptyFile(files.partial); !failure.isEmpty()) {
        ShowJobMessage(translator.Text(Texts::ErrorPrefix) + QLatin1Char(' ') + failure);
        ShortCleanUp(ui, files);
        return;
    }

    RunEncoder(GetEncoderProgram(), window.ChosenEncoderArguments(files.download, files.partial),
               files.folder->LogPath(), progress, job);
    FinishConversion(ui, files, job, translator, playSound);
}

} // namespace

QString MainWindow::ChosenExtension() const
{
    return OutputExtensionFor(ui_->ComboBox1->currentIndex());
}

QStringList MainWindow::ChosenEncoderArguments(const QString &source, const QString &destination) const
{
    return EncoderArgumentsFor(ui_->ComboBox1->currentIndex(), ui_->ComboBox2->currentIndex(), source, destination);
}

void MainWindow::RunDownloadJob()
{
    JobControl &job = job_;
    if (job.running)
        return;
    const RunningJob running(job);
    Ui::MainWindow *ui = ui_.get();
    const Translator &translator = translator_;

    ui->btnDownload->setEnabled(false);
    QString link = ui->edURL->text();
    if (!UsableOutputFolder(ui->edOutputDir->text())) {
        ShowJobMessage(translator.Text(Texts::FolderMissing));
        ui->btnDownload->setEnabled(true);
        return;
    }
    link = NormaliseVideoLink(link);
    if (!IsAcceptedVideoLink(link)) {
        ShowJobMessage(translator.Text(Texts::InvalidLink));
        ui->btnDownload->setEnabled(true);
        return;
    }
    const QString title = TitleThatFits(GetVideoTitle(link, [&job] { return job.closeRequested || job.windowClosed; }),
                                        MaxFileNameBytes(GetTempFolder()));
    // A close request is not forgotten: the program is ending.
    if (job.closeRequested || job.windowClosed) {
        ui->btnDownload->setEnabled(true);
        return;
    }
    if (title == NoConnectionTitle) {
        ShowJobMessage(translator.Text(Texts::NoConnection));
        ui->btnDownload->setEnabled(true);
        return;
    }

    ui->btnStop->setEnabled(true);
    job.stopRequested = false;
    job.closeRequested = false;
    job.encoderError.clear();
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->setMaximum(0);

    ConversionFiles files;
    try {
        TransferAndConvert(*this, ui, link, title, files, job, translator, settings_ && settings_->PlaySoundWhenDone());
    } catch (const std::exception &error) {
        // Reported here, not through Qt's frames, and the window is left idle.
        ReportUnhandledError(error);
        ForceDeleteFile(files.partial);
        ForceDeleteFile(files.download);
        TransferCleanUp(ui);
    }
}
