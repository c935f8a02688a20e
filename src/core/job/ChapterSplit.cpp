/*
 * Cuts a finished file into one file per chapter, running FFmpeg for one chapter at a time. Each
 * run writes to a partial file, and its end starts the next through ChapterWritten and StartNext.
 * The final names are taken after the last chapter, so a failure or stop before then leaves no
 * half album under them. Every result passes through End, which cleans up unless it is a success
 * and then emits Finished.
 */
#include "core/job/ChapterSplit.h"

#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/EncoderRun.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/VideoLink.h"
#include "core/text/LanguagePack.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

QString ChapterFileName(int number, int count, const QString &title, qsizetype maxNameBytes)
{
    // Leading zeros keep the files in order when sorted by name: chapter 7 is "07" of 12 but "007"
    // of 120.
    const QString digits = QString::number(number).rightJustified(count >= 100 ? 3 : 2, QLatin1Char('0'));
    const QString fitted = FitForFileName(CleanTitle(title));
    return TitleThatFits(fitted.isEmpty() ? digits : digits + QStringLiteral(" - ") + fitted, maxNameBytes);
}

QStringList ChapterFileArguments(const OutputProfile &profile, const QString &whole, const VideoChapter &chapter,
                                 int number, int count, const FileTagging &tagging, const QString &destination)
{
    // Without the tags setting, a chapter's file still says where in the album it belongs.
    FileTagging own = tagging;
    if (!own.write)
        own.tags = FileTags();
    own.write = true;
    // The album is read from the tagging passed in, since the copy's tags may have just been
    // emptied.
    own.tags.album = tagging.tags.title;
    own.tags.title = chapter.title;
    own.tags.track = QStringLiteral("%1/%2").arg(number).arg(count);
    own.chapters.clear();
    own.chaptersPath.clear();
    // The sound is already what the profile makes; cut at its packets.
    QStringList arguments =
        EncoderArgumentsFor(profile, 0, {EncoderInput{whole, false, {}, chapter.start, chapter.end}}, destination, {},
                            &own, CopyChoice{false, true});
    // The whole file's chapters, and its stream's tags (Ogg keeps the
    // title there), would follow each part into its file.
    const QString destinationArgument = arguments.takeLast();
    // FFmpeg applies options to the output named after them, so the destination is taken off the
    // end and put back last.
    arguments << QStringLiteral("-map_chapters") << QStringLiteral("-1") << QStringLiteral("-map_metadata:s")
              << QStringLiteral("-1") << destinationArgument;
    return arguments;
}

// The bar over the whole file's length, each chapter's run filling its own stretch.
class ChapterSplit::Share : public ProgressSink {
public:
    // The total is at least 1, so an empty chapter list cannot lead to a division by zero.
    Share(ProgressSink &bar, double total) : bar_(bar), total_(std::max(total, 1.0))
    {
        bar_.SetMaximum(Units);
        bar_.SetPosition(0);
    }
    // With the maximum back at 0, the bar goes to the chapter's start until the new run sets its
    // own maximum.
    void Enter(double start, double end)
    {
        start_ = start;
        end_ = end;
        maximum_ = 0;
        SetPosition(0);
    }
    int Maximum() const override { return maximum_; }
    void SetMaximum(int maximum) override { maximum_ = maximum; }
    int Position() const override { return position_; }
    void SetPosition(int position) override
    {
        position_ = maximum_ > 0 ? std::clamp(position, 0, maximum_) : 0;
        // With a total of 200 seconds, a chapter from 50 to 100 that is half done puts the bar at
        // 1000 * (50 + 0.5 * 50) / 200 = 375.
        const double done = maximum_ > 0 ? double(position_) / maximum_ : 0;
        bar_.SetPosition(static_cast<int>(std::lround(Units * (start_ + done * (end_ - start_)) / total_)));
    }
    void ShowText(const QString &) override {}

private:
    static constexpr int Units = 1000;
    ProgressSink &bar_;
    double total_;
    double start_ = 0;
    double end_ = 0;
    int maximum_ = 0;
    int position_ = 0;
};

ChapterSplit::ChapterSplit(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress)
{
}

ChapterSplit::~ChapterSplit()
{
    // FFmpeg goes first: it holds the chapter it writes.
    run_.reset();
    // Called directly rather than through End, so destruction emits no Finished. After a success
    // it leaves the files alone.
    RemoveWhatIsNotWhole();
}

// The job folder is kept as a pointer and must outlive the runs. Finished can be emitted before
// this returns, when the folder cannot be made or there are no chapters, so connect to it first.
void ChapterSplit::Start(const OutputProfile &profile, const QString &whole, const QString &folder,
                         const QList<VideoChapter> &chapters, const FileTagging &tagging, JobFolder &jobFolder)
{
    profile_ = profile;
    whole_ = whole;
    folder_ = IncludeTrailingPathDelimiter(folder);
    chapters_ = chapters;
    tagging_ = tagging;
    jobFolder_ = &jobFolder;
    // The last chapter's end serves as the whole length, so the chapters must be in order of time.
    share_ = std::make_unique<Share>(progress_, chapters.isEmpty() ? 0 : chapters.constLast().end);
    // Asked before mkpath, as this decides whether the folder may be removed later.
    madeFolder_ = !QFileInfo(folder_).isDir();
    if (madeFolder_ && !QDir().mkpath(folder_)) {
        // The system's error is read at once, before another call can change it.
        const QString reason = qt_error_string();
        End(StepOutcome::Failure(
            {Texts::CannotWriteIntoFolder, {QDir::toNativeSeparators(QDir::cleanPath(folder)), reason}}));
        return;
    }
    if (madeFolder_)
        jobFolder.RecordMadeFolder(folder_);
    StartNext();
}

// With a run under way, End waits for that run's Finished; ChapterWritten then reports a stop
// whatever the run's own outcome was.
void ChapterSplit::Stop()
{
    stopped_ = true;
    if (run_)
        run_->Stop();
    else
        End(StepOutcome::Stop());
}

void ChapterSplit::StartNext()
{
    // Each chapter started adds one partial, so their number is also the index of the next
    // chapter.
    const qsizetype index = partials_.size();
    if (index == chapters_.size()) {
        End(TakeFinalNames());
        return;
    }
    const VideoChapter &chapter = chapters_[index];
    const int count = static_cast<int>(chapters_.size());
    const QString name = ChapterFileName(static_cast<int>(index) + 1, count, chapter.title, MaxFileNameBytes(folder_));
    // files_ and partials_ grow together: the same index in both is the same chapter.
    files_ << folder_ + name + QLatin1Char('.') + profile_.extension;
    partials_ << PartialOutputPath(folder_, name, profile_.extension);
    // Recorded before FFmpeg starts, so the job folder knows of the file before it exists.
    jobFolder_->RecordPartial(partials_.constLast());
    share_->Enter(chapter.start, chapter.end);
    run_ = std::make_unique<EncoderRun>(*share_);
    // The length is in whole seconds and rounded up, so a chapter of 30.2 seconds counts as 31.
    run_->UseLength(static_cast<int>(std::ceil(chapter.end - chapter.start)));
    connect(run_.get(), &EncoderRun::Finished, this, &ChapterSplit::ChapterWritten);
    run_->Start(GetEncoderProgram(),
                ChapterFileArguments(profile_, whole_, chapter, static_cast<int>(index) + 1, count, tagging_,
                                     partials_.constLast()),
                jobFolder_->LogPath());
}

void ChapterSplit::ChapterWritten(const StepOutcome &outcome)
{
    // The run is still emitting the signal that led here, so it must not be deleted on the spot.
    // Releasing it also leaves run_ empty for the next chapter.
    run_.release()->deleteLater();
    if (stopped_) {
        End(StepOutcome::Stop());
        return;
    }
    if (!outcome.Succeeded()) {
        End(outcome);
        return;
    }
    StartNext();
}

StepOutcome ChapterSplit::TakeFinalNames()
{
    for (qsizetype i = 0; i < partials_.size(); ++i) {
        // An empty reason means the file was replaced.
        if (const QString reason = ReplaceFileWith(partials_[i], files_[i]); !reason.isEmpty()) {
            // The files already renamed are a part of the album: they go too.
            for (qsizetype done = 0; done < i; ++done)
                ForceDeleteFile(files_[done]);
            return StepOutcome::Failure({Texts::CannotReplaceFile, {QDir::toNativeSeparators(files_[i]), reason}});
        }
    }
    // No partials beside a filled files_ is how RemoveWhatIsNotWhole recognises a whole album.
    partials_.clear();
    return StepOutcome::Success();
}

// The partials still there, and the folder when it was made for an album
// that is not whole; after a success only its partials are gone already.
void ChapterSplit::RemoveWhatIsNotWhole()
{
    const bool whole = !files_.isEmpty() && partials_.isEmpty();
    for (const QString &partial : std::as_const(partials_))
        ForceDeleteFile(partial);
    partials_.clear();
    if (whole)
        return;
    files_.clear();
    // rmdir removes a folder only when it is empty, so one that holds anything else stays.
    if (madeFolder_)
        QDir().rmdir(folder_);
    // With the lists and this flag cleared, a second call, such as the destructor's after a
    // failure, finds nothing to do.
    madeFolder_ = false;
}

void ChapterSplit::End(const StepOutcome &outcome)
{
    if (!outcome.Succeeded())
        RemoveWhatIsNotWhole();
    // Cleaning up comes first, so whoever receives a failure finds the partials already dealt
    // with.
    emit Finished(outcome);
}
