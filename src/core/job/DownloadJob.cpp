#include "core/job/DownloadJob.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DescriptionStep.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/JobView.h"
#include "core/job/JobWaits.h"
#include "core/job/StepRunners.h"
#include "core/job/StreamProbes.h"
#include "core/job/TransferStep.h"
#include "core/job/VideoLink.h"
#include "core/job/VideoStep.h"
#include "core/net/PageFetch.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

} // namespace

DownloadJob::DownloadJob(JobView &view, const JobChoices &choices, const Translator &translator, QObject *parent)
    : VideoJob(parent), view_(view), choices_(choices), translator_(translator)
{
    connect(&waitTimer_, &QTimer::timeout, this, &DownloadJob::WaitedASecond);
}

void DownloadJob::SetStep(JobStep step)
{
    if (step == step_)
        return;
    step_ = step;
    emit StepChanged(step);
}

DownloadJob::~DownloadJob()
{
    if (step_ == JobStep::Idle)
        return;
    // The program is ending: its programs go with the objects that run them,
    // the files it made with them; a conversion's log stays for a look.
    const bool converting = chainConverted_ && !steps_->chain.empty();
    steps_.reset();
    if (!video_.partial.isEmpty())
        ForceDeleteFile(video_.partial);
    for (const QString &download : video_.downloads)
        ForceDeleteFile(download);
    if (converting && folder_)
        folder_->KeepLog();
}

void DownloadJob::Start(const WatchLink &link)
{
    if (state_.running)
        return;
    state_.running = true;
    // A Stop of the last job is no Stop of this one.
    state_.stopRequested = false;
    state_.closeRequested = false;
    video_.link = link;
    retries_.NewVideo();
    view_.SetDownloadEnabled(false);
    Begin();
}

void DownloadJob::Begin()
{
    video_ = VideoRecord(video_.link);
    if (!UsableOutputFolder(choices_.OutputFolder())) {
        EndEarly(StepOutcome::Sentence({Texts::FolderMissing}));
        return;
    }
    if (!video_.link.accepted) {
        EndEarly(StepOutcome::Sentence({Texts::InvalidLink}));
        return;
    }
    if (const StepOutcome refusal = ReadVideoPart(choices_.PartFrom(), choices_.PartTo(), video_.part);
        refusal.Failed()) {
        EndEarly(refusal);
        return;
    }
    SetStep(JobStep::Title);
    steps_->page = std::make_unique<PageFetch>();
    connect(steps_->page.get(), &PageFetch::Finished, this, &DownloadJob::TitleFetched);
    // A page that is slow to answer can be given up.
    view_.SetStopEnabled(true);
    steps_->page->Start(video_.link.address);
}

void DownloadJob::Stop()
{
    state_.stopRequested = true;
    EndCurrentStep();
}

void DownloadJob::RequestClose()
{
    state_.closeRequested = true;
    EndCurrentStep();
}

void DownloadJob::WindowClosed()
{
    state_.windowClosed = true;
    EndCurrentStep();
}

void DownloadJob::EndCurrentStep()
{
    switch (step_) {
    case JobStep::Waiting:
        waitTimer_.stop();
        [[fallthrough]];
    case JobStep::Mending:
        // An update goes on by itself; the job ends from the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (step_ == JobStep::Mending || step_ == JobStep::Waiting)
                    CleanUp();
            },
            Qt::QueuedConnection);
        break;
    case JobStep::Title:
        steps_->page->Cancel();
        break;
    case JobStep::ConversionTurn:
        // Nothing runs: the job ends from the event loop, as after any step.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (step_ == JobStep::ConversionTurn)
                    CleanUp();
            },
            Qt::QueuedConnection);
        break;
    case JobStep::StreamAddress:
    case JobStep::Transfer:
    case JobStep::PlaylistHosts:
    case JobStep::Cover:
    case JobStep::Subtitles:
    case JobStep::Probe:
    case JobStep::Conversion:
    case JobStep::Chapters:
        steps_->chain[steps_->chainAt]->Stop();
        break;
    case JobStep::Idle:
    case JobStep::Finishing:
        break;
    }
}

void DownloadJob::TitleFetched(const StepOutcome &outcome, const QString &page)
{
    const std::optional<QString> title = TitleFromFetchedPage(page, video_.link.address);
    video_.title = title ? TitleThatFits(*title, MaxFileNameBytes(GetTempFolder())) : QString();
    // Stop or close during the lookup ends the job without a word.
    if (state_.StopOrCloseRequested() || !outcome.Succeeded() || !title) {
        view_.SetStopEnabled(false);
        EndEarly(state_.StopOrCloseRequested() ? StepOutcome::Stop()
                     : outcome.Failed()        ? outcome
                                               : StepOutcome::Sentence({Texts::NoConnection}));
        return;
    }
    view_.Progress().SetPosition(0);
    view_.Progress().SetMaximum(0);

    Message refusal;
    folder_ = JobFolder::Create(refusal);
    if (!folder_) {
        CleanUp(StepOutcome::Failure(refusal));
        return;
    }
    AskForStreams();
}

// youtube-dl is asked for the streams of the profile chosen now.
void DownloadJob::AskForStreams()
{
    StepChain asking;
    asking.push_back(MakeDescriptionStep(choices_));
    StartChain(std::move(asking), &DownloadJob::StreamsDescribed, false);
}

void DownloadJob::StreamsDescribed()
{
    view_.ShowProgressLabel();
    // Streams served only after the service's advert would be refused now.
    if (const int unserved =
            std::min(SecondsUntilServed(video_.description.streams, WaitClock()()), retries_.WaitLeft());
        unserved > 0) {
        Wait(unserved, Texts::WaitingForStreams, &DownloadJob::StartTransfers);
        return;
    }
    StartTransfers();
}

void DownloadJob::StartTransfers()
{
    // A Stop that came as the last step ended is not lost.
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    StepChain transfers;
    transfers.push_back(MakeTransferStep(view_.Progress(), translator_, choices_, *steps_->probes, retries_));
    StartChain(std::move(transfers), &DownloadJob::AwaitConversionTurn, false);
}

bool DownloadJob::FetchedPicture() const
{
    return std::any_of(video_.description.streams.cbegin(), video_.description.streams.cend(),
                       [](const StreamFormat &stream) { return stream.hasVideo; });
}

// In a queue, the conversion waits while the video before converts.
void DownloadJob::AwaitConversionTurn()
{
    SetStep(JobStep::ConversionTurn);
    const QPointer<DownloadJob> job(this);
    view_.WhenConversionMayStart([job] {
        if (job && job->step_ == JobStep::ConversionTurn)
            job->StartConversion();
    });
}

void DownloadJob::StartConversion()
{
    // The folder, profile and volume count as they are now, after the
    // transfer, and stay so for the whole conversion.
    video_.profile = choices_.Profile();
    video_.volume = choices_.VolumeIndex();
    view_.Progress().SetPosition(0);
    // Sound alone cannot make a video: a profile changed to one since the
    // streams were chosen has youtube-dl asked again, once.
    if (!video_.profile.IsAudio() && !FetchedPicture() && !video_.askedAgain) {
        video_.askedAgain = true;
        DeleteDownloads();
        video_.downloads.clear();
        DropProbes();
        video_.fetchedBytes = 0;
        AskForStreams();
        return;
    }
    view_.Progress().ShowText(translator_.Text(Texts::Converting));
    StartChain(PreparationChain(choices_, translator_, *steps_->probes), &DownloadJob::StartConversionRuns, false);
}

// The conversion and the steps that finish its file.
void DownloadJob::StartConversionRuns()
{
    // A Stop that came as the last step ended is not lost.
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    StartChain(ConversionChain(view_.Progress()), &DownloadJob::SucceedAndFinish, true);
}

// The steps of the chain one after the other; each that has nothing to do
// for the video is skipped. Then goes on once they have all ended well; a
// failure ends the job, keeping FFmpeg's log once the conversion has run.
void DownloadJob::StartChain(StepChain chain, void (DownloadJob::*then)(), bool converted)
{
    // The chain before may be the one whose signal brought us here.
    for (auto &earlier : steps_->chain) {
        earlier->disconnect(this);
        earlier.release()->deleteLater();
    }
    steps_->chain = std::move(chain);
    afterChain_ = then;
    chainConverted_ = converted;
    for (const auto &step : steps_->chain) {
        connect(step.get(), &VideoStep::Finished, this,
                [this, step = step.get()](const StepOutcome &outcome) { ChainStepEnded(step, outcome); });
    }
    StartChainStep(0);
}

void DownloadJob::StartChainStep(std::size_t from)
{
    auto &chain = steps_->chain;
    std::size_t next = from;
    while (next < chain.size() && !chain[next]->Applies(video_))
        ++next;
    if (next == chain.size()) {
        (this->*afterChain_)();
        return;
    }
    if (state_.StopOrCloseRequested()) {
        EndChain(StepOutcome::Stop());
        return;
    }
    steps_->chainAt = next;
    VideoStep &step = *chain[next];
    SetStep(step.Step());
    // A Stop taken as the step was told has ended the job already.
    if (step_ != step.Step())
        return;
    step.Start(video_, *folder_);
}

void DownloadJob::ChainStepEnded(const VideoStep *step, const StepOutcome &outcome)
{
    // A step of a job that has ended meanwhile tells nothing.
    if (steps_->chain.empty() || steps_->chain[steps_->chainAt].get() != step)
        return;
    // What a step finished is kept, even with a Stop just come.
    if (!outcome.Succeeded()) {
        EndChain(state_.StopOrCloseRequested() ? StepOutcome::Stop() : outcome);
        return;
    }
    StartChainStep(steps_->chainAt + 1);
}

void DownloadJob::EndChain(const StepOutcome &outcome)
{
    if (chainConverted_)
        ConversionCleanUp(outcome);
    else
        CleanUp(outcome);
}

// The probes of files that are gone: they may be the ones whose signal
// brought us here.
void DownloadJob::DropProbes()
{
    steps_->probes->disconnect();
    steps_->probes.release()->deleteLater();
    steps_->probes = std::make_unique<StreamProbes>();
}

void DownloadJob::EndEarly(const StepOutcome &outcome)
{
    view_.SetDownloadEnabled(true);
    Done(outcome);
}

void DownloadJob::DeleteDownloads()
{
    for (const QString &download : video_.downloads) {
        if (!download.isEmpty())
            ForceDeleteFile(download);
    }
}

// Every way a job ends short of a result: its files go, the window idles.
void DownloadJob::CleanUp(const StepOutcome &outcome)
{
    DeleteDownloads();
    if (!video_.partial.isEmpty())
        ForceDeleteFile(video_.partial);
    view_.Progress().SetPosition(0);
    view_.SetDownloadEnabled(true);
    view_.SetStopEnabled(false);
    view_.HideProgressLabel();
    Done(outcome);
}

void DownloadJob::ConversionCleanUp(const StepOutcome &outcome)
{
    // What FFmpeg said stays for a look after the job.
    if (folder_)
        folder_->KeepLog();
    CleanUp(outcome);
}

QString CompletionSoundPath()
{
    return GetAppFolder() + QStringLiteral("sound") + PathDelimiter() + QStringLiteral("success.wav");
}

void DownloadJob::SucceedAndFinish()
{
    SetStep(JobStep::Finishing);
    // A split album counts as the file it was cut from; a part is not the video.
    if (video_.part.Whole())
        view_.VideoSaved(video_.link.videoId, video_.output, video_.result);
    view_.HideProgressLabel();
    view_.Progress().SetPosition(0);
    DeleteDownloads();
    for (const QString &unneeded : std::as_const(video_.toDelete))
        ForceDeleteFile(unneeded);
    // An earlier failure's log no longer tells of the last conversion.
    QFile::remove(KeptConversionLogPath());
    folder_.reset();
    const QString sound = CompletionSoundPath();
    const auto ready = [this] {
        view_.SetDownloadEnabled(true);
        view_.SetStopEnabled(false);
        // Saved all the same: what it goes without is told under it.
        StepOutcome saved = StepOutcome::Success();
        saved.reason = OutsideMessage(MissingSubtitlesText(video_.subtitlesMissing, translator_));
        Done(saved);
    };
    if (choices_.PlaySoundWhenDone() && QFileInfo::exists(sound))
        view_.PlaySound(sound, ready);
    else
        ready();
}

// The one place where a job's end becomes what the window says.
void DownloadJob::Done(const StepOutcome &outcome)
{
    SetStep(JobStep::Idle);
    state_.running = false;
    // The objects of this try's steps go once the signal that brought us
    // here has returned.
    steps_.release()->deleteLater();
    steps_ = std::make_unique<StepRunners>();
    folder_.reset();
    switch (retries_.After(outcome, state_.StopOrCloseRequested())) {
    case RetryPolicy::Action::WaitAndTryAgain:
        WaitAndTryAgain();
        return;
    case RetryPolicy::Action::MendAndTryAgain:
        if (MendAndTryAgain(outcome))
            return;
        break;
    case RetryPolicy::Action::Tell:
        break;
    }
    Tell(retries_.Told(WithTimeToTryAgain(outcome, WaitClock()())));
}

void DownloadJob::Tell(const StepOutcome &outcome)
{
    if (const QString message = translator_.Text(outcome); !message.isEmpty())
        view_.ShowMessage(message, outcome.kind);
    else if (outcome.Succeeded() && !outcome.reason.IsEmpty())
        view_.ShowMessage(translator_.Text(outcome.reason), JobMessageKind::Warning);
    emit Finished(outcome);
}

// The service refuses more requests for a while: the job waits, the
// seconds left on the bar, and tries once more.
void DownloadJob::WaitAndTryAgain()
{
    const int seconds = retries_.TakeWait(std::exchange(video_.retryAfter, 0));
    state_.running = true;
    view_.SetDownloadEnabled(false);
    view_.SetStopEnabled(true);
    Wait(seconds, Texts::WaitingForService, &DownloadJob::TryAgainAfterWait);
}

// The seconds counted down on the bar; Stop ends the wait.
void DownloadJob::Wait(int seconds, const LanguageText &text, void (DownloadJob::*then)())
{
    waitLeft_ = seconds;
    waitText_ = &text;
    afterWait_ = then;
    SetStep(JobStep::Waiting);
    view_.ShowProgressLabel();
    view_.Progress().SetPosition(0);
    view_.Progress().SetMaximum(waitLeft_);
    ShowWaitLeft();
    waitTimer_.start(RetryPauseUnitMs());
}

void DownloadJob::WaitedASecond()
{
    retries_.Waited(1);
    if (--waitLeft_ > 0) {
        ShowWaitLeft();
        return;
    }
    waitTimer_.stop();
    (this->*afterWait_)();
}

void DownloadJob::ShowWaitLeft()
{
    view_.Progress().SetPosition(view_.Progress().Maximum() - waitLeft_);
    view_.Progress().ShowText(FilledText(translator_.Text(*waitText_), {QString::number(waitLeft_)}));
}

void DownloadJob::TryAgainAfterWait()
{
    view_.HideProgressLabel();
    Begin();
}

// youtube-dl and the runtime are updated, when the view may, and the video
// tried once more.
bool DownloadJob::MendAndTryAgain(const StepOutcome &failure)
{
    const int mending = ++mendings_;
    const QPointer<DownloadJob> self(this);
    const bool begun = view_.MendYoutubeDl([self, mending, failure](bool newest) {
        if (self && self->step_ == JobStep::Mending && self->mendings_ == mending)
            self->Mended(failure, newest);
    });
    if (!begun)
        return false;
    retries_.MendingBegun();
    state_.running = true;
    SetStep(JobStep::Mending);
    view_.SetDownloadEnabled(false);
    view_.SetStopEnabled(true);
    view_.ShowProgressLabel();
    view_.Progress().SetPosition(0);
    view_.Progress().SetMaximum(0);
    view_.Progress().ShowText(translator_.Text(Texts::MendingYoutubeDl));
    return true;
}

void DownloadJob::Mended(const StepOutcome &failure, bool newest)
{
    view_.HideProgressLabel();
    if (!newest) {
        // The update failed: the first failure is told, with its offer.
        SetStep(JobStep::Idle);
        state_.running = false;
        view_.SetDownloadEnabled(true);
        view_.SetStopEnabled(false);
        Tell(failure);
        return;
    }
    Begin();
}
