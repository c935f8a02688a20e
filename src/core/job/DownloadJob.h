#pragma once

#include "core/encoder/OutputProfiles.h"
#include "core/encoder/StreamCopy.h"
#include "core/encoder/SubtitleArguments.h"
#include "core/job/DescriptionStep.h"
#include "core/job/JobChoices.h"
#include "core/job/JobControl.h"
#include "core/job/JobView.h"
#include "core/job/RetryPolicy.h"
#include "core/job/StepRunners.h"
#include "core/job/SubtitleTracks.h"
#include "core/job/VideoJob.h"
#include "core/job/VideoPart.h"
#include "core/job/VideoRecord.h"
#include "core/job/VideoStep.h"
#include "core/net/StreamTransfer.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/VideoDescription.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class VideoStep;
class JobFolder;
class Translator;

// The sound played when a job or a queue has ended well.
QString CompletionSoundPath();

// One download job, from the pasted link to the converted file: it checks
// the input, reads the title, then conducts the steps over the video's
// record (VideoStep: the description, the transfers, the chains before and
// after the conversion), tells the window what happens, and ends, cleans up
// or tries again as the retry policy says. Each step is started by the
// previous one's end (network replies, process signals, timers): nothing
// waits, so the window and its dialogs never hold it, and Stop or the close
// command take effect at once.
class DownloadJob : public VideoJob {
    Q_OBJECT

public:
    DownloadJob(JobView &view, const JobChoices &choices, const Translator &translator, QObject *parent = nullptr);
    // A job still running is ended on the spot: its programs, its files.
    ~DownloadJob() override;

    // Starts a job for the pasted link, unless one runs.
    void Start(const WatchLink &link) override;
    // The Stop button: ends the step in hand.
    void Stop() override;
    // The window system's close command: like Stop, and during the title
    // lookup too; the program is ending.
    void RequestClose();
    // The main window has closed (close box or Exit): the job ends at once.
    void WindowClosed() override;

    const JobControl &State() const { return state_; }
    // The file the last job made; empty when it made none.
    const QString &Result() const override { return video_.result; }
    bool ResultRenamed() const override { return video_.renamed; }
    // The title the last job's files were named after; empty before it was read.
    const QString &Title() const override { return video_.title; }
    int SecondsWaited() const override { return retries_.SecondsWaited(); }

private:
    // Enters the step and tells it.
    void SetStep(JobStep step);
    void Begin();
    bool MendAndTryAgain(const StepOutcome &failure);
    void Mended(const StepOutcome &failure, bool newest);
    void Tell(const StepOutcome &outcome);
    void WaitAndTryAgain();
    // Counts the seconds down on the bar, then goes on with then.
    void Wait(int seconds, const LanguageText &text, void (DownloadJob::*then)());
    void WaitedASecond();
    void ShowWaitLeft();
    void TryAgainAfterWait();

    void TitleFetched(const StepOutcome &outcome, const QString &page);
    void AskForStreams();
    void StreamsDescribed();
    void StartTransfers();
    void AwaitConversionTurn();
    void StartConversion();
    void StartChain(StepChain chain, void (DownloadJob::*then)(), bool converted);
    void StartChainStep(std::size_t from);
    void ChainStepEnded(const VideoStep *step, const StepOutcome &outcome);
    void EndChain(const StepOutcome &outcome);
    void DropProbes();
    void StartConversionRuns();
    bool FetchedPicture() const;
    void EndCurrentStep();

    // The ways a job ends, each leaving the window idle.
    void DeleteDownloads();
    void EndEarly(const StepOutcome &outcome);
    void CleanUp(const StepOutcome &outcome = StepOutcome::Stop());
    void ConversionCleanUp(const StepOutcome &outcome);
    void SucceedAndFinish();
    void Done(const StepOutcome &outcome);

    JobView &view_;
    const JobChoices &choices_;
    const Translator &translator_;
    JobControl state_;
    JobStep step_ = JobStep::Idle;
    VideoRecord video_;
    std::unique_ptr<StepRunners> steps_ = std::make_unique<StepRunners>();
    std::unique_ptr<JobFolder> folder_;
    void (DownloadJob::*afterChain_)() = nullptr; // once the chain under way has ended well
    bool chainConverted_ = false;                 // it comes after the conversion
    // Kept over the tries of one video.
    RetryPolicy retries_;
    int mendings_ = 0; // tells a late answer of an update from the one awaited
    int waitLeft_ = 0;
    const LanguageText *waitText_ = nullptr;
    void (DownloadJob::*afterWait_)() = nullptr;
    QTimer waitTimer_;
};
