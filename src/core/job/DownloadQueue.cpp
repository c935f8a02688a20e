#include "core/job/DownloadQueue.h"

#include "core/base/Paths.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DownloadJob.h"
#include "core/job/VideoLink.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"

#include <QDir>
#include <QTimer>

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
}

DownloadQueue::~DownloadQueue() = default;

qsizetype DownloadQueue::Add(const QList<QueueEntry> &entries)
{
    if (entries_.size() + entries.size() > rowLimit_)
        Clear(false);
    const qsizetype taken = std::min(entries.size(), rowLimit_ - entries_.size());
    if (taken <= 0)
        return entries.size();
    entries_ << entries.first(taken);
    Keep();
    emit RowsChanged();
    paused_ = false;
    if (!job_)
        StartNext();
    return entries.size() - taken;
}

bool DownloadQueue::Remove(qsizetype row)
{
    if (row < 0 || row >= entries_.size() || entries_[row].state != QueueState::Waiting || row == current_)
        return false;
    entries_.removeAt(row);
    if (current_ > row)
        --current_;
    Keep();
    emit RowsChanged();
    return true;
}

void DownloadQueue::Stop(bool wholeQueue)
{
    paused_ = wholeQueue;
    if (job_)
        job_->Stop();
}

void DownloadQueue::Resume()
{
    paused_ = false;
    if (!job_)
        StartNext();
}

void DownloadQueue::Clear(bool waitingToo)
{
    QList<QueueEntry> kept;
    qsizetype current = -1;
    for (qsizetype row = 0; row < entries_.size(); ++row) {
        const bool inHand = row == current_ && job_;
        if (inHand)
            current = kept.size();
        if (inHand || (!waitingToo && entries_[row].state == QueueState::Waiting))
            kept << entries_[row];
    }
    current_ = current;
    entries_ = kept;
    Keep();
    emit RowsChanged();
}

void DownloadQueue::WindowClosed()
{
    paused_ = true;
    closing_ = true;
    if (job_)
        job_->WindowClosed();
}

void DownloadQueue::StartNext()
{
    current_ = -1;
    for (qsizetype row = 0; row < entries_.size(); ++row) {
        if (entries_[row].state == QueueState::Waiting) {
            current_ = row;
            break;
        }
    }
    if (current_ < 0 || paused_) {
        EndRun();
        return;
    }
    percent_ = 0;
    SetState(QueueState::Downloading);
    JobView &view = *this;
    const JobChoices &choices = *this;
    job_ = makeJob_(view, choices, translator_);
    connect(job_.get(), &VideoJob::StepChanged, this, &DownloadQueue::StepEntered);
    connect(job_.get(), &VideoJob::Finished, this, &DownloadQueue::JobFinished);
    job_->Start(ClassifyLink(entries_[current_].link));
}

void DownloadQueue::StepEntered(JobStep step)
{
    if (current_ >= 0 && IsConversionStep(step) && entries_[current_].state == QueueState::Downloading) {
        percent_ = 0;
        SetState(QueueState::Converting);
    }
}

void DownloadQueue::JobFinished()
{
    NoteTitle();
    QueueEntry &entry = entries_[current_];
    if (!job_->Result().isEmpty()) {
        entry.result = job_->Result();
        entry.renamed = job_->ResultRenamed();
        SetState(QueueState::Saved);
        ++runSaved_;
    } else if (closing_) {
        entry.reason.clear();
        SetState(QueueState::Waiting);
    } else if (!entry.reason.isEmpty()) {
        SetState(QueueState::Failed);
        runFailures_ << (entry.title.isEmpty() ? entry.link : entry.title) + QStringLiteral(": ") + entry.reason;
    } else {
        SetState(QueueState::Stopped);
    }
    ++runTotal_;
    job_.release()->deleteLater();
    // The next from the event loop, once this job has wholly ended.
    QTimer::singleShot(0, this, &DownloadQueue::StartNext);
}

void DownloadQueue::EndRun()
{
    current_ = -1;
    view_.SetStopEnabled(false);
    view_.Progress().SetPosition(0);
    emit RowsChanged();
    if (paused_ || runTotal_ == 0)
        return;
    const int saved = runSaved_, total = runTotal_;
    const QStringList failures = runFailures_;
    const JobMessageKind kind = runKind_;
    runSaved_ = runTotal_ = 0;
    runFailures_.clear();
    runKind_ = JobMessageKind::Warning;
    emit Finished(saved, total, failures, kind);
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
void DownloadQueue::NoteTitle()
{
    const QString &title = job_ ? job_->Title() : QString();
    if (current_ < 0 || title.isEmpty() || title == entries_[current_].title)
        return;
    entries_[current_].title = title;
    Keep();
    emit RowChanged(current_);
}

void DownloadQueue::SetState(QueueState state)
{
    entries_[current_].state = state;
    Keep();
    emit RowChanged(current_);
}

void DownloadQueue::ShowMessage(const QString &text, JobMessageKind kind)
{
    if (current_ >= 0)
        entries_[current_].reason = text;
    if (kind == JobMessageKind::OutdatedYoutubeDl || kind == JobMessageKind::MissingJsRuntime)
        runKind_ = kind;
}

// Two videos of one queue never share a file, whatever their titles.
bool DownloadQueue::KeepsFile(const QString &path) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const QueueEntry &entry) {
        return entry.state == QueueState::Saved && SameFilePath(entry.result, path);
    });
}

QString DownloadQueue::OutputFolder() const
{
    return entries_.value(current_).folder;
}

const OutputProfile &DownloadQueue::Profile() const
{
    return ProfileAt(entries_.value(current_).profileIndex);
}

int DownloadQueue::VolumeIndex() const
{
    return entries_.value(current_).volumeIndex;
}

void DownloadQueue::SetMaximum(int maximum)
{
    view_.Progress().SetMaximum(maximum);
    NoteTitle();
}

void DownloadQueue::SetPosition(int position)
{
    view_.Progress().SetPosition(position);
    const int maximum = view_.Progress().Maximum();
    const int percent = maximum > 0 ? static_cast<int>(qint64(position) * 100 / maximum) : 0;
    if (percent != percent_ && current_ >= 0) {
        percent_ = percent;
        emit RowChanged(current_);
    }
}

void DownloadQueue::ShowText(const QString &text)
{
    view_.Progress().ShowText(text);
}
