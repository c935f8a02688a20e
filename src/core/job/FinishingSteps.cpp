#include "core/base/ConsoleRun.h"
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/SubtitleArguments.h"
#include "core/job/ChapterSplit.h"
#include "core/job/ConversionStep.h"
#include "core/job/JobControl.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/VideoRecord.h"
#include "core/job/VideoStep.h"
#include "core/text/LanguagePack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// Into the file when its format takes text tracks, else beside it as
// SubRip files; subtitles that FFmpeg cannot read leave the file as it is,
// and are named when it is saved.
class SubtitleWriting : public VideoStep {
public:
    JobStep Step() const override { return JobStep::Subtitles; }
    bool Applies(const VideoRecord &video) const override { return !video.subtitles.isEmpty(); }

    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        workingFolder_ = folder.Path();
        if (!EmbeddedSubtitleCodec(video.profile).isEmpty()) {
            QStringList languages;
            for (const SubtitleFile &subtitle : std::as_const(video.subtitles))
                languages << subtitle.language;
            commands_ << std::pair{
                SubtitleEmbeddingArguments(video.profile, video.partial, video.subtitles, SubtitledPath(video.partial)),
                languages};
        } else {
            for (const SubtitleFile &subtitle : std::as_const(video.subtitles))
                commands_ << std::pair{
                    SubRipArguments(subtitle.path, SubRipPathBeside(video.output, subtitle.language)),
                    QStringList{subtitle.language}};
        }
        RunNext();
    }

    void Stop() override { StopRunning(run_.get()); }

private:
    void RunNext()
    {
        if (Stopped()) {
            QFile::remove(SubtitledPath(video_->partial));
            End(StepOutcome::Stop());
            return;
        }
        if (run_ && !RunTaken()) {
            for (const QString &language : std::as_const(runLanguages_))
                video_->subtitlesMissing << MissingSubtitle{language, {Texts::SubtitleUnreadable}};
        }
        if (commands_.isEmpty()) {
            End(StepOutcome::Success());
            return;
        }
        if (run_)
            run_.release()->deleteLater();
        run_ = std::make_unique<ConsoleRun>();
        connect(run_.get(), &ConsoleRun::Finished, this, &SubtitleWriting::RunNext);
        const auto [arguments, languages] = commands_.takeFirst();
        runLanguages_ = languages;
        run_->Start(GetEncoderProgram(), arguments, workingFolder_);
    }

    // Whether the FFmpeg run that ended wrote its subtitles: a file beside
    // the result, or the result with them inside, which then takes its place.
    bool RunTaken()
    {
        const QString subtitled = SubtitledPath(video_->partial);
        const bool embedding = QFileInfo::exists(subtitled);
        if (run_->ExitCode() == 0
            && (!embedding
                || (GetFileSize64(subtitled) > SmallestResultBytes
                    && ReplaceFileWith(subtitled, video_->partial).isEmpty())))
            return true;
        QFile::remove(subtitled);
        return false;
    }

    VideoRecord *video_ = nullptr;
    QString workingFolder_;
    // FFmpeg's runs still to come, each with the languages it writes.
    QList<std::pair<QStringList, QStringList>> commands_;
    QStringList runLanguages_;
    std::unique_ptr<ConsoleRun> run_;
};

// The converted file, tagged and with its cover, cut at its chapters into an
// album folder, which then is the result; the whole file is deleted.
class ChapterSplitting : public VideoStep {
public:
    explicit ChapterSplitting(ProgressSink &progress) : split_(progress)
    {
        connect(&split_, &ChapterSplit::Finished, this, &ChapterSplitting::Split);
    }

    JobStep Step() const override { return JobStep::Chapters; }
    bool Applies(const VideoRecord &video) const override { return !video.splitInto.isEmpty(); }

    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        split_.Start(video.profile, video.partial, video.albumFolder, video.splitInto, video.tagging, folder);
    }

    void Stop() override { split_.Stop(); }

private:
    void Split(const StepOutcome &outcome)
    {
        if (outcome.Succeeded() && video_) {
            video_->toDelete << std::exchange(video_->partial, QString());
            video_->result = video_->albumFolder;
        }
        End(outcome);
    }

    ChapterSplit split_;
    VideoRecord *video_ = nullptr;
};

// The partial file takes its final name, unless a step before made the
// result otherwise.
class ResultPlacing : public VideoStep {
public:
    JobStep Step() const override { return JobStep::Finishing; }
    bool Applies(const VideoRecord &video) const override { return video.result.isEmpty(); }

    void Start(VideoRecord &video, JobFolder &) override
    {
        if (const QString reason = ReplaceFileWith(video.partial, video.output); !reason.isEmpty()) {
            End(StepOutcome::Failure({Texts::CannotReplaceFile, {QDir::toNativeSeparators(video.output), reason}}));
            return;
        }
        video.partial.clear();
        video.result = video.output;
        End(StepOutcome::Success());
    }

    // Done within Start: a Stop after it changes nothing.
    void Stop() override { End(StepOutcome::Stop()); }
};

} // namespace

StepChain ConversionChain(ProgressSink &progress)
{
    StepChain chain;
    chain.push_back(MakeConversionStep(progress));
    chain.push_back(std::make_unique<SubtitleWriting>());
    chain.push_back(std::make_unique<ChapterSplitting>(progress));
    chain.push_back(std::make_unique<ResultPlacing>());
    return chain;
}
