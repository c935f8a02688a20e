/*
 * Runs FFmpeg once or twice over the record's inputs and reports one outcome for the whole step.
 * Start picks the path by the record's volume: straight to StartEncoding, or first a measuring run
 * whose log LoudnessMeasured reads back to build the filter for the encoding. Both runs go through
 * StartRun, which binds the handler that takes over when the run ends, and both handlers pass
 * stops and failures to RunFailed.
 */
#include "core/job/ConversionStep.h"

#include "core/base/Files.h"
#include "core/base/ProgressHalf.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/Loudness.h"
#include "core/job/JobControl.h"
#include "core/job/JobFolder.h"
#include "core/job/VideoRecord.h"
#include "core/text/LanguagePack.h"

#include <cmath>
#include <optional>

namespace {

class Conversion : public VideoStep {
public:
    explicit Conversion(ProgressSink &progress) : progress_(progress) {}

    JobStep Step() const override { return JobStep::Conversion; }
    bool Applies(const VideoRecord &) const override { return true; }

    // The record is kept by pointer and read again when the encoding starts, so it must outlive
    // the step, and its volume must not change between the two runs.
    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        logPath_ = folder.LogPath();
        if (video.volume != NormaliseLoudnessIndex) {
            StartEncoding({});
            return;
        }
        firstPass_ = std::make_unique<ProgressHalf>(progress_, false);
        StartRun(*firstPass_, LoudnessMeasureArguments(video.inputs), &Conversion::LoudnessMeasured);
    }

    void Stop() override
    {
        // Closing the window ends the conversion half-way as Stop does; its
        // result is no finished file.
        StopRunning(encoder_.get());
    }

private:
    void StartRun(ProgressSink &progress, const QStringList &arguments, void (Conversion::*ended)(const StepOutcome &))
    {
        // LoudnessMeasured gets here from within the old run's own Finished signal, so that object
        // is left to the event loop instead of being deleted while it is still emitting.
        if (encoder_)
            encoder_.release()->deleteLater();
        encoder_ = std::make_unique<EncoderRun>(progress);
        const double duration = video_->description.durationSeconds;
        encoder_->UseLengthWhenUnknown(static_cast<int>(duration));
        // Rounded up, so a part of 12.4 seconds counts as 13 and one of 0.4 as 1, not 0.
        if (!video_->part.Whole())
            encoder_->UseLength(static_cast<int>(std::ceil(video_->part.Length(duration))));
        connect(encoder_.get(), &EncoderRun::Finished, this, ended);
        encoder_->Start(GetEncoderProgram(), arguments, logPath_);
    }

    // Ends the step when the run was stopped or failed.
    bool RunFailed(const StepOutcome &outcome)
    {
        // A stop outranks whatever the run reported, even success.
        if (Stopped() || !outcome.Succeeded()) {
            End(Stopped() ? StepOutcome::Stop() : outcome);
            return true;
        }
        return false;
    }

    void LoudnessMeasured(const StepOutcome &outcome)
    {
        // A video without sound has nothing to measure: converted as it is.
        const QString log = QString::fromUtf8(LoadFileAsText(logPath_));
        // Lets a failed measuring run pass when the log shows there was no sound, but not a
        // stopped one, which must still end the step.
        const bool nothingToMeasure = FoundNoSoundToMeasure(log) && !Stopped();
        if (!nothingToMeasure && RunFailed(outcome))
            return;
        // Silence has no loudness to bring to the target: it is left as it is.
        const std::optional<LoudnessMeasurement> measured = ReadLoudnessMeasurement(log);
        StartEncoding(measured ? LoudnessFilter(*measured) : QString());
    }

    void StartEncoding(const QString &loudnessFilter)
    {
        ProgressSink *progress = &progress_;
        if (video_->volume == NormaliseLoudnessIndex) {
            secondPass_ = std::make_unique<ProgressHalf>(progress_, true);
            secondPass_->SetMaximum(firstPass_ ? firstPass_->Maximum() : 0);
            progress = secondPass_.get();
        }
        StartRun(*progress,
                 EncoderArgumentsFor(video_->profile, video_->volume, video_->inputs, video_->partial, loudnessFilter,
                                     &video_->tagging, video_->copies),
                 &Conversion::Converted);
    }

    void Converted(const StepOutcome &outcome)
    {
        if (RunFailed(outcome))
            return;
        // FFmpeg's success alone is not enough; a file of exactly the limit is refused too.
        if (GetFileSize64(video_->partial) <= SmallestResultBytes) {
            End(StepOutcome::Sentence({Texts::CannotDownload}));
            return;
        }
        End(StepOutcome::Success());
    }

    ProgressSink &progress_;
    // The bar's halves outlive the runs that show on them.
    std::unique_ptr<ProgressSink> firstPass_;
    std::unique_ptr<ProgressSink> secondPass_;
    // Declared after both halves because members are destroyed in reverse order: the run goes
    // before the sinks it reports to.
    std::unique_ptr<EncoderRun> encoder_;
    VideoRecord *video_ = nullptr;
    QString logPath_;
};

} // namespace

std::unique_ptr<VideoStep> MakeConversionStep(ProgressSink &progress)
{
    return std::make_unique<Conversion>(progress);
}
