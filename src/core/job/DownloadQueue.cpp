/*
 * Takes the rows of a list through video jobs, a second row fetching while the first converts, and
 * saves the list to its file as it changes. Each row in hand has a Video, the view and choices its
 * job sees, which remembers what the job shows and passes it to the window only while first in
 * inHand_. Job signals arrive in StepEntered and JobFinished, which set the row's state and post
 * StartNext, where it is decided whether a row starts, a pause is due or the run ends. Videos
 * refer to entries_ by index, so removing rows must correct those indexes.
 */
#include "core/job/DownloadQueue.h"

#include "core/base/Paths.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DownloadJob.h"
#include "core/job/JobWaits.h"
#include "core/job/VideoLink.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

std::pair<int, int> &PauseBetweenVideosMs()
{
    // One object for the whole program, handed out by reference, so a changed range holds for the
    // pauses that follow.
    static std::pair<int, int> range{3000, 8000};
    return range;
}

// One video in hand: its row, its job, and the view and choices the job
// sees. The first video in hand shows on the window's bar; the second keeps
// its bar to itself until it comes first, and waits for its turn to convert.
class DownloadQueue::Video : public JobView, public JobChoices, public ProgressSink {
public:
    Video(DownloadQueue &queue, qsizetype row) : queue_(queue), row(row) {}
    // The job holds this object as its view and choices, so it must go while the fields below
    // still exist; by default they would be destroyed before it.
    ~Video() override { job.reset(); }

    // Index into entries_, not a fixed identity: Remove and Clear rewrite it when rows above go
    // away.
    qsizetype row;
    std::unique_ptr<VideoJob> job;
    int percent = 0;
    bool stopping = false;      // told to stop: nothing starts beside it
    bool backToWaiting = false; // stopped with the whole queue before its turn

    bool Shown() const { return !queue_.inHand_.empty() && queue_.inHand_.front().get() == this; }

    // The video has come first: the window's bar and buttons show it, and
    // its conversion may start.
    void Show()
    {
        // Replays what the job set while the video was hidden. The caller must have made this
        // video the front of inHand_ already, or later changes would not reach the window.
        queue_.view_.Progress().SetMaximum(maximum_);
        queue_.view_.Progress().SetPosition(position_);
        if (!text_.isEmpty())
            queue_.view_.Progress().ShowText(text_);
        if (labelShown_)
            queue_.view_.ShowProgressLabel();
        else
            queue_.view_.HideProgressLabel();
        queue_.view_.SetStopEnabled(stopEnabled_);
        // The exchange empties turn_, so the conversion is started once only. It runs from the
        // event loop, after the ending of the previous video has unwound.
        if (turn_)
            QTimer::singleShot(0, &queue_, std::exchange(turn_, {}));
    }

    // The window's view, while the video is shown.
    void SetDownloadEnabled(bool) override {}
    void SetStopEnabled(bool enabled) override
    {
        stopEnabled_ = enabled;
        if (Shown())
            queue_.view_.SetStopEnabled(enabled);
    }
    ProgressSink &Progress() override { return *this; }
    void ShowProgressLabel() override
    {
        labelShown_ = true;
        if (Shown())
            queue_.view_.ShowProgressLabel();
    }
    void HideProgressLabel() override
    {
        labelShown_ = false;
        if (Shown())
            queue_.view_.HideProgressLabel();
    }
    // No dialog opens for a row: the text becomes its reason, which JobFinished later puts into
    // the summary. The last message of a job wins.
    void ShowMessage(const QString &text, JobMessageKind kind) override
    {
        queue_.entries_[row].reason = text;
        // After an update of this run, the summary offers no other.
        if ((kind == JobMessageKind::OutdatedYoutubeDl || kind == JobMessageKind::MissingJsRuntime)
            && !queue_.runMended_)
            queue_.runKind_ = kind;
    }
    // Reports the sound as played at once, so a job that waits for its end goes on.
    void PlaySound(const QString &, std::function<void()> done) override { done(); }
    void VideoSaved(const QString &videoId, const QString &file, const QString &saved) override
    {
        queue_.view_.VideoSaved(videoId, file, saved);
    }
    // A queue updates youtube-dl once at most, then goes on with its rows.
    bool MendYoutubeDl(std::function<void(bool newest)> done) override
    {
        // The order matters: after one update the view is not asked again, and a refusal by the
        // view leaves runMended_ false, so a later video may still ask.
        if (queue_.runMended_ || !queue_.view_.MendYoutubeDl(std::move(done)))
            return false;
        queue_.runMended_ = true;
        return true;
    }
    void WhenConversionMayStart(std::function<void()> start) override
    {
        // The first video converts straight away. For the second, the call is kept until Show,
        // which is what keeps two conversions apart.
        if (Shown())
            start();
        else
            turn_ = std::move(start);
    }

    // The row's own choices.
    QString OutputFolder() const override { return queue_.entries_.value(row).folder; }
    const OutputProfile &Profile() const override { return ProfileAt(queue_.entries_.value(row).profileIndex); }
    int VolumeIndex() const override { return queue_.entries_.value(row).volumeIndex; }
    bool PlaySoundWhenDone() const override { return false; }
    QString CookiesBrowser() const override { return queue_.choices_.CookiesBrowser(); }
    QString JsRuntimeChoice() const override { return queue_.choices_.JsRuntimeChoice(); }
    bool WriteTags() const override { return queue_.choices_.WriteTags(); }
    bool AlwaysEncode() const override { return queue_.choices_.AlwaysEncode(); }
    QString PartFrom() const override { return queue_.entries_.value(row).partFrom; }
    QString PartTo() const override { return queue_.entries_.value(row).partTo; }
    bool OneFilePerChapter() const override { return queue_.entries_.value(row).oneFilePerChapter; }
    SubtitleKind Subtitles() const override { return queue_.choices_.Subtitles(); }
    QStringList SubtitleLanguages() const override { return queue_.choices_.SubtitleLanguages(); }
    bool KeepsFile(const QString &path) const override { return queue_.KeepsFile(path); }

    // The bar, with the row's percentage noted.
    int Maximum() const override { return maximum_; }
    void SetMaximum(int maximum) override
    {
        maximum_ = maximum;
        if (Shown())
            queue_.view_.Progress().SetMaximum(maximum);
        // A job sets its maximum as it goes along, which serves as the moment to look whether it
        // has read the title by now.
        queue_.NoteTitle(*this);
    }
    int Position() const override { return position_; }
    void SetPosition(int position) override
    {
        position_ = position;
        if (Shown())
            queue_.view_.Progress().SetPosition(position);
        // Widened to 64 bits because position * 100 can pass the range of int: 30,000,000 would
        // already give 3,000,000,000. A maximum of 0 counts as 0 percent.
        const int percent = maximum_ > 0 ? static_cast<int>(qint64(position) * 100 / maximum_) : 0;
        // Signals only when the whole percentage moves: with a maximum of 1000, going from 450 to
        // 455 stays at 45 and the row is not redrawn.
        if (percent != this->percent) {
            this->percent = percent;
            emit queue_.RowChanged(row);
        }
    }
    void ShowText(const QString &text) override
    {
        text_ = text;
        if (Shown())
            queue_.view_.Progress().ShowText(text);
    }

private:
    DownloadQueue &queue_;
    // The last values the job gave, kept also while the video is hidden so that Show can put them
    // on the window.
    int maximum_ = 0;
    int position_ = 0;
    QString text_;
    bool labelShown_ = false;
    bool stopEnabled_ = false;
    std::function<void()> turn_;
};

DownloadQueue::DownloadQueue(JobView &view, const JobChoices &choices, const Translator &translator, QString filePath,
                             QObject *parent, qsizetype rowLimit, VideoJobFactory makeJob)
    : QObject(parent), view_(view), choices_(choices), translator_(translator), filePath_(std::move(filePath)),
      rowLimit_(rowLimit), makeJob_(std::move(makeJob))
{
    if (!makeJob_) {
        makeJob_ = [](JobView &jobView, const JobChoices &jobChoices, const Translator &jobTranslator) {
            return std::make_unique<DownloadJob>(jobView, jobChoices, jobTranslator);
        };
    }
    connect(&sessionTimer_, &QTimer::timeout, this, &DownloadQueue::SessionSecondPassed);
}

// The jobs end first: they hold their videos' views.
DownloadQueue::~DownloadQueue()
{
    // Done here, while inHand_ is still complete, because a job that ends may call its view, and
    // the view looks into inHand_ to learn whether it is shown.
    for (const auto &video : inHand_)
        video->job.reset();
}

qsizetype DownloadQueue::Current() const
{
    return inHand_.empty() ? -1 : inHand_.front()->row;
}

bool DownloadQueue::InHand(qsizetype row) const
{
    return std::any_of(inHand_.cbegin(), inHand_.cend(), [row](const auto &video) { return video->row == row; });
}

int DownloadQueue::PercentOf(qsizetype row) const
{
    for (const auto &video : inHand_) {
        if (video->row == row)
            return video->percent;
    }
    return 0;
}

qsizetype DownloadQueue::Add(const QList<QueueEntry> &entries)
{
    // Finished rows are dropped only when space is short. With a limit of 100, 95 rows of which 10
    // are finished, and 20 new ones, 85 remain, 15 are taken and 5 is returned.
    if (entries_.size() + entries.size() > rowLimit_)
        Clear(false);
    const qsizetype taken = std::min(entries.size(), rowLimit_ - entries_.size());
    if (taken <= 0)
        return entries.size();
    entries_ << entries.first(taken);
    Keep();
    emit RowsChanged();
    // Adding rows also lifts an earlier whole-queue Stop; when nothing fitted, the return above
    // leaves the pause as it was.
    paused_ = false;
    StartNext();
    return entries.size() - taken;
}

bool DownloadQueue::Remove(qsizetype row)
{
    // The state alone is not enough: a row can read Waiting while its video is still in hand, as
    // when JobFinished has set it back but not yet erased the video.
    if (row < 0 || row >= entries_.size() || entries_[row].state != QueueState::Waiting || InHand(row))
        return false;
    entries_.removeAt(row);
    for (const auto &video : inHand_) {
        // Rows below the removed one move up: after removing row 2, a video at row 5 must point to
        // row 4.
        if (video->row > row)
            --video->row;
    }
    Keep();
    emit RowsChanged();
    return true;
}

void DownloadQueue::Stop(bool wholeQueue)
{
    // Set before anything is stopped, so that a StartNext posted by an ending job finds the
    // queue's new state. Stopping just one video clears an earlier pause.
    paused_ = wholeQueue;
    // The bar shows the pause for the session's limit: Stop ends it.
    if (inHand_.empty() && sessionLeft_ > 0) {
        EndSessionPause();
        if (!wholeQueue)
            StartNext();
        return;
    }
    for (qsizetype i = 0; i < qsizetype(inHand_.size()); ++i) {
        Video &video = *inHand_[i];
        if (i > 0 && !wholeQueue)
            break;
        // Both flags come before the call, since JobFinished reads backToWaiting and StartNext
        // reads stopping once the job reacts.
        video.stopping = true;
        video.backToWaiting = i > 0;
        video.job->Stop();
    }
}

void DownloadQueue::Resume()
{
    paused_ = false;
    StartNext();
}

void DownloadQueue::Clear(bool waitingToo)
{
    QList<QueueEntry> kept;
    for (qsizetype row = 0; row < entries_.size(); ++row) {
        const auto video =
            std::find_if(inHand_.begin(), inHand_.end(), [row](const auto &each) { return each->row == row; });
        // The size of kept before the append is the row's new index. It never exceeds the old one,
        // so a corrected video cannot match a later row of this loop. With rows Saved,
        // Downloading, Waiting, the video moves from 1 to 0.
        if (video != inHand_.end())
            (*video)->row = kept.size();
        if (video != inHand_.end() || (!waitingToo && entries_[row].state == QueueState::Waiting))
            kept << entries_[row];
    }
    entries_ = kept;
    Keep();
    emit RowsChanged();
}

void DownloadQueue::WindowClosed()
{
    paused_ = true;
    // Must be set before the jobs end: it makes JobFinished put their rows back to Waiting instead
    // of marking them stopped.
    closing_ = true;
    sessionTimer_.stop();
    sessionLeft_ = 0;
    for (const auto &video : inHand_) {
        video->stopping = true;
        video->job->WindowClosed();
    }
}

// The first waiting video starts when none is in hand, or beside the one in
// hand once that converts: its transfer then never meets another.
void DownloadQueue::StartNext()
{
    // A second video may start only beside a single one that is converting and has not been told
    // to stop; a stopped one is about to leave and will post StartNext itself.
    const bool beside = inHand_.size() == 1 && !inHand_.front()->stopping
        && entries_.value(inHand_.front()->row).state == QueueState::Converting;
    if (!inHand_.empty() && !beside)
        return;
    qsizetype next = -1;
    for (qsizetype row = 0; row < entries_.size() && next < 0; ++row) {
        if (entries_[row].state == QueueState::Waiting && !InHand(row))
            next = row;
    }
    // Comes before the check for the end of the run, so that a pause is not taken for a queue that
    // has run out. The timer in charge calls StartNext again.
    if (pausing_ || sessionLeft_ > 0)
        return;
    if (next < 0 || paused_) {
        if (inHand_.empty())
            EndRun();
        return;
    }
    // The first video of a run starts without a pause, and all rows count, finished ones too: 20
    // rows never pause, 21 do. pauseTaken_ lets the call made after the pause through, and the
    // exchange uses it up.
    if (entries_.size() > RowsBeforePauses && runStarted_ > 0 && !std::exchange(pauseTaken_, false)) {
        const auto [least, most] = PauseBetweenVideosMs();
        pausing_ = true;
        // The upper bound of bounded is exclusive, hence the + 1. The row found above is not
        // carried over the wait, as rows may move meanwhile; StartNext searches again.
        QTimer::singleShot(QRandomGenerator::global()->bounded(least, most + 1), this, [this] {
            pausing_ = false;
            pauseTaken_ = true;
            StartNext();
        });
        return;
    }
    pauseTaken_ = false;
    StartRow(next);
}

void DownloadQueue::StartRow(qsizetype next)
{
    ++runStarted_;
    // A reason left from an earlier try would make JobFinished list a saved video among the
    // failures.
    entries_[next].reason.clear();
    inHand_.push_back(std::make_unique<Video>(*this, next));
    Video &video = *inHand_.back();
    SetState(next, QueueState::Downloading);
    video.job = makeJob_(video, video, translator_);
    // Connected before Start, so an early end is not missed. The reference stays valid when
    // inHand_ grows or shrinks, because the vector holds pointers; the row is read through the
    // video, since its index may change.
    connect(video.job.get(), &VideoJob::StepChanged, this, [this, &video](JobStep step) { StepEntered(video, step); });
    connect(video.job.get(), &VideoJob::Finished, this,
            [this, &video](const StepOutcome &outcome) { JobFinished(video, outcome); });
    video.job->Start(ClassifyLink(entries_[next].link));
}

void DownloadQueue::StepEntered(Video &video, JobStep step)
{
    // Only the first conversion step of a video passes: after it the state is Converting, so
    // further steps neither reset the percentage nor post another start.
    if (!IsConversionStep(step) || entries_[video.row].state != QueueState::Downloading)
        return;
    video.percent = 0;
    SetState(video.row, QueueState::Converting);
    // The next video's description and transfer meanwhile, from the event loop.
    QTimer::singleShot(0, this, &DownloadQueue::StartNext);
}

void DownloadQueue::JobFinished(Video &video, const StepOutcome &outcome)
{
    // First, so that the failure lines below can name the video by its title instead of its link.
    NoteTitle(video);
    QueueEntry &entry = entries_[video.row];
    bool counted = true;
    // A result outranks the rest: a job that was stopped or closed but has made its file still
    // counts as saved.
    if (!video.job->Result().isEmpty()) {
        entry.result = video.job->Result();
        entry.renamed = video.job->ResultRenamed();
        SetState(video.row, QueueState::Saved);
        ++runSaved_;
        // Saved without some of its subtitles: told under the summary too.
        if (!entry.reason.isEmpty())
            runFailures_ << (entry.title.isEmpty() ? entry.link : entry.title) + QStringLiteral(": ") + entry.reason;
    } else if (closing_ || video.backToWaiting) {
        entry.reason.clear();
        SetState(video.row, QueueState::Waiting);
        // A video sent back by a whole-queue Stop will run again and is counted then, so that the
        // total has it once.
        counted = closing_;
    } else if (outcome.Failed() && outcome.kind == JobMessageKind::SessionLimited
               && !sessionPaused_.contains(entry.link)) {
        // Once per video: it waits out the limit with the rest, then comes first.
        sessionPaused_.insert(entry.link);
        entry.reason.clear();
        SetState(video.row, QueueState::Waiting);
        counted = false;
        PauseForSession();
    } else if (outcome.Failed()) {
        SetState(video.row, QueueState::Failed);
        runFailures_ << (entry.title.isEmpty() ? entry.link : entry.title) + QStringLiteral(": ") + entry.reason;
    } else {
        SetState(video.row, QueueState::Stopped);
    }
    if (counted)
        ++runTotal_;
    if (entry.state != QueueState::Waiting)
        emit RowEnded(entry);
    runWaited_ += video.job->SecondsWaited();
    // Asked before the erase, since Shown compares with the front of inHand_.
    const bool wasShown = video.Shown();
    const auto ended =
        std::find_if(inHand_.begin(), inHand_.end(), [&video](const auto &each) { return each.get() == &video; });
    // The job is still emitting Finished here, so deleting it at once would destroy the sender
    // under its own signal.
    video.job.release()->deleteLater();
    inHand_.erase(ended);
    if (wasShown)
        Promote();
    emit RowsChanged();
    // The next from the event loop, once this job has wholly ended.
    QTimer::singleShot(0, this, &DownloadQueue::StartNext);
}

// The video that waited beside comes first: the bar shows it, and its turn
// to convert has come.
void DownloadQueue::Promote()
{
    if (inHand_.empty()) {
        view_.SetStopEnabled(false);
        view_.Progress().SetPosition(0);
        ShowSessionPause();
        return;
    }
    inHand_.front()->Show();
}

// The service limits this session for up to an hour: nothing new starts
// until then, the bar counting down once no video is in hand.
void DownloadQueue::PauseForSession()
{
    // A second video that meets the limit joins the pause already running and does not lengthen
    // it.
    if (sessionLeft_ > 0)
        return;
    sessionLeft_ = SessionLimitSeconds();
    sessionTimer_.start(RetryPauseUnitMs());
    // Shows nothing when called from JobFinished, whose video is still in hand; Promote shows the
    // pause once the last one is gone.
    ShowSessionPause();
}

void DownloadQueue::SessionSecondPassed()
{
    ++runWaited_;
    if (--sessionLeft_ > 0) {
        ShowSessionPause();
        return;
    }
    EndSessionPause();
    StartNext();
}

void DownloadQueue::ShowSessionPause()
{
    if (sessionLeft_ <= 0 || !inHand_.empty())
        return;
    view_.SetStopEnabled(true);
    view_.ShowProgressLabel();
    view_.Progress().SetMaximum(SessionLimitSeconds());
    // The bar fills as time passes: were the limit 3600 with 900 left, it would stand at 2700.
    view_.Progress().SetPosition(SessionLimitSeconds() - sessionLeft_);
    view_.Progress().ShowText(
        FilledText(translator_.Text(Texts::QueueSessionPause), {MinutesAndSeconds(sessionLeft_)}));
}

void DownloadQueue::EndSessionPause()
{
    sessionTimer_.stop();
    sessionLeft_ = 0;
    // A video still in hand owns the bar and the buttons, so they are left to it.
    if (!inHand_.empty())
        return;
    view_.HideProgressLabel();
    view_.Progress().SetPosition(0);
    view_.SetStopEnabled(false);
}

void DownloadQueue::EndRun()
{
    view_.SetStopEnabled(false);
    view_.Progress().SetPosition(0);
    emit RowsChanged();
    // A paused run keeps its counters, so after Resume the summary covers the videos from before
    // and after the Stop.
    if (paused_ || runTotal_ == 0)
        return;
    const int saved = runSaved_, total = runTotal_;
    const QStringList failures = runFailures_;
    const JobMessageKind kind = runKind_;
    // Everything is copied and reset before the signal, so a receiver that adds rows at once
    // begins a new run with clean counts.
    runSaved_ = runTotal_ = 0;
    runFailures_.clear();
    runKind_ = JobMessageKind::Warning;
    runMended_ = false;
    runStarted_ = 0;
    sessionPaused_.clear();
    const int waited = std::exchange(runWaited_, 0);
    emit Finished(saved, total, failures, kind, waited);
}

void DownloadQueue::Keep()
{
    const QString reason = SaveQueue(entries_, filePath_);
    if (reason.isEmpty() || toldNotKept_)
        return;
    toldNotKept_ = true;
    emit NotKept({Texts::QueueNotKept, {QDir::toNativeSeparators(filePath_), reason}});
}

// The row shows the video's title as soon as the job has read it.
void DownloadQueue::NoteTitle(Video &video)
{
    // The job is still null while makeJob_ runs, and the view may be called that early.
    const QString &title = video.job ? video.job->Title() : QString();
    if (title.isEmpty() || title == entries_[video.row].title)
        return;
    entries_[video.row].title = title;
    Keep();
    emit RowChanged(video.row);
}

void DownloadQueue::SetState(qsizetype row, QueueState state)
{
    entries_[row].state = state;
    // Saved before the signal, so the file already has the new state when receivers act on it.
    Keep();
    emit RowChanged(row);
}

// Two videos of one queue never share a file, whatever their titles.
bool DownloadQueue::KeepsFile(const QString &path) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const QueueEntry &entry) {
        return entry.state == QueueState::Saved && SameFilePath(entry.result, path);
    });
}
