/*
 * Runs one download and conversion, from checking the form's link and folder to the finished file.
 * DownloadJob resolves the stream address, fetches it into a temporary .flv, has the encoder turn
 * that into the output file and hands over to FinishConversion, which picks the outcome and its
 * clean-up. StopRequested, CloseRequested and EncoderError are shared with code outside, so they
 * are reset before the work starts and read again once the encoder returns.
 */
#include "app/DownloadJob.h"

#include "ui_Unit1.h"

#include "app/CompletionSound.h"
#include "app/EncoderRun.h"
#include "app/HttpDownload.h"
#include "app/JobState.h"
#include "app/MessageBox.h"
#include "app/ProgressLabel.h"
#include "app/SelectedProfile.h"
#include "app/StreamAddress.h"
#include "app/Unit1.h"
#include "app/VideoLink.h"
#include "settings/uFrmSettings.h"
#include "ui_uFrmSettings.h"
#include "util/uFunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// A plain flag without a lock, so DownloadJob and DownloadJobRunning belong on the same thread.
bool jobRunning = false;

// Marks the job as running for as long as it is in scope, also when a step
// raises a failure that ends the handler.
class RunningJob {
public:
    RunningJob() { jobRunning = true; }
    ~RunningJob() { jobRunning = false; }
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;
};

void ShowJobMessage(const QString &text)
{
    ShowMessageBox(text, QCoreApplication::applicationName(), MessageIcon::Warning);
}

QString Text(const LanguageText &text)
{
    return FrmSettings->SetLanguageVar(text);
}

void DeleteIfPresent(const QString &path)
{
    if (QFileInfo::exists(path))
        ForceDeleteFile(path);
}

void EndOwnEncoders()
{
    KillProcessesByPath(GetEncoderProgram());
}

void ReturnToIdle(Ui::TForm1 *ui)
{
    ui->btnDownload->setEnabled(true);
    ui->btnStop->setEnabled(false);
}

// Leaves the download file alone; the next job with the same title removes a leftover before it
// fetches.
void TransferCleanUp(Ui::TForm1 *ui)
{
    EndOwnEncoders();
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ui->stProgressInfo->hide();
}

void ConversionCleanUp(Ui::TForm1 *ui, const QString &outputFile, const QString &downloadFile)
{
    // Ended before the deletions below, since a running encoder could go on writing the output.
    EndOwnEncoders();
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ForceDeleteFile(outputFile);
    ui->stProgressInfo->hide();
    ForceDeleteFile(downloadFile);
}

void ShortCleanUp(Ui::TForm1 *ui, const QString &downloadFile)
{
    ui->ProgressBar1->setValue(0);
    ReturnToIdle(ui);
    ui->stProgressInfo->hide();
    ForceDeleteFile(downloadFile);
}

void SuccessFinish(Ui::TForm1 *ui, const QString &downloadFile)
{
    ui->stProgressInfo->hide();
    ui->ProgressBar1->setValue(0);
    // The log goes only on success; after a failure it stays until a later job reaches its encoder
    // step.
    ForceDeleteFile(GetConversionLogPath());
    ForceDeleteFile(downloadFile);
    const QString sound = GetAppFolder() + QStringLiteral("sound") + PathDelimiter() + QStringLiteral("success.wav");
    if (FrmSettings->ui()->CheckBox1->isChecked() && QFileInfo::exists(sound))
        PlaySoundAndWait(sound);
    ReturnToIdle(ui);
}

// Decides how a finished conversion ended, tells the user, and cleans up.
void FinishConversion(Ui::TForm1 *ui, const QString &outputFile, const QString &downloadFile)
{
    // Closing the window ends the conversion half-way as Stop does; its
    // result is no finished file.
    if (StopRequested || CloseRequested) {
        ConversionCleanUp(ui, outputFile, downloadFile);
        return;
    }
    // Checked before the log, so a failure recorded here is the one shown and the user gets a
    // single message.
    if (!EncoderError.isEmpty()) {
        ShowJobMessage(Text(Texts::sMex6) + QLatin1Char(' ') + EncoderError);
        ConversionCleanUp(ui, outputFile, downloadFile);
        return;
    }
    if (!FindEncoderError(LoadConversionLog()).isEmpty()) {
        ShowJobMessage(Text(Texts::sMex6) + QLatin1Char(' ') + FindEncoderError(LoadConversionLog()));
        ConversionCleanUp(ui, outputFile, downloadFile);
        return;
    }
    // A result of exactly SmallestResultBytes still counts as failed and is deleted.
    if (GetFileSize64(outputFile) <= SmallestResultBytes) {
        ShowJobMessage(Text(Texts::sMex5));
        ConversionCleanUp(ui, outputFile, downloadFile);
        return;
    }
    if (QFileInfo::exists(outputFile)) {
        SuccessFinish(ui, downloadFile);
        return;
    }
    ShowJobMessage(Text(Texts::sMex5));
    ShortCleanUp(ui, downloadFile);
}

} // namespace

bool DownloadJobRunning()
{
    return jobRunning;
}

void DownloadJob(TForm1 &form)
{
    if (jobRunning)
        return;
    // Taken after the check above, so a refused second call cannot clear the first one's flag on
    // its way out.
    const RunningJob running;
    Ui::TForm1 *ui = form.ui();

    ui->btnDownload->setEnabled(false);
    QString link = ui->edURL->text();
    if (!DirectoryExists(ui->edOutputDir->text())) {
        ShowJobMessage(Text(Texts::sMex2));
        // Until Stop is enabled further down, an early exit has only this button to restore.
        ui->btnDownload->setEnabled(true);
        return;
    }
    link = NormaliseVideoLink(link);
    if (!IsAcceptedVideoLink(link)) {
        ShowJobMessage(Text(Texts::sMex3));
        ui->btnDownload->setEnabled(true);
        return;
    }
    const QString title = GetVideoTitle(link);
    if (title == NoConnectionTitle) {
        ShowJobMessage(Text(Texts::sMex4));
        ui->btnDownload->setEnabled(true);
        return;
    }

    ui->btnStop->setEnabled(true);
    // A stop left over from an earlier job would make FinishConversion delete this job's result.
    StopRequested = false;
    CloseRequested = false;
    EncoderError.clear();
    ui->ProgressBar1->setValue(0);
    // With its minimum at 0 too, a QProgressBar shows a busy indicator instead of a percentage.
    ui->ProgressBar1->setMaximum(0);

    QFile::remove(GetTempFolder() + QStringLiteral("YTDL.log"));
    const QString streamAddress = ResolveStreamAddress(link);
    EndOwnEncoders();
    const QString downloadFile = GetTempFolder() + title + QStringLiteral(".flv");
    DeleteIfPresent(downloadFile);

    ui->stProgressInfo->clear();
    ui->stProgressInfo->show();
    if (!DownloadFile(streamAddress, downloadFile, ui->ProgressBar1, ui->stProgressInfo)) {
        TransferCleanUp(ui);
        return;
    }

    ui->ProgressBar1->setValue(0);
    ShowProgressText(ui->ProgressBar1, ui->stProgressInfo, Text(Texts::sMex7));
    // The folder, profile and volume count as they are now, after the transfer.
    const QString outputFile = IncludeTrailingPathDelimiter(ui->edOutputDir->text()) + title + QLatin1Char('.')
        + GetOutputExtension();
    // Folder "/music", title "Song" and extension "mp3" give "/music/Song.mp3". An older file of
    // that name is replaced; left in place, it could pass the size check as this job's result.
    DeleteIfPresent(outputFile);
    // FinishConversion searches this log for errors, so an earlier job's text must not remain.
    DeleteIfPresent(GetConversionLogPath());

    RunEncoder(GetEncoderProgram(), BuildEncoderArguments(downloadFile, outputFile), ui->ProgressBar1);
    FinishConversion(ui, outputFile, downloadFile);
}
