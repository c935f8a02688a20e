#include "core/job/DescriptionStep.h"

#include "core/base/ConsoleRun.h"
#include "core/base/Paths.h"
#include "core/job/JobChoices.h"
#include "core/job/JobFileNames.h"
#include "core/job/VideoLink.h"
#include "core/job/VideoRecord.h"
#include "core/youtubedl/FormatSelector.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlReasons.h"
#include "core/youtubedl/YoutubeDlRun.h"

#include <algorithm>

namespace {

class Description : public VideoStep {
public:
    explicit Description(const JobChoices &choices) : choices_(choices)
    {
        run_.SeparateErrors();
        connect(&run_, &ConsoleRun::Finished, this, &Description::Given);
    }

    JobStep Step() const override { return JobStep::StreamAddress; }
    bool Applies(const VideoRecord &) const override { return true; }

    void Start(VideoRecord &video, JobFolder &) override
    {
        video_ = &video;
        if (const Message missing = YoutubeDlToRunMissing(); !missing.IsEmpty()) {
            // Told from the event loop, as every answer of youtube-dl.
            QMetaObject::invokeMethod(
                this, [this, missing] { End(StepOutcome::Failure(missing)); }, Qt::QueuedConnection);
            return;
        }
        // youtube-dl's version (read once per run) tells whether it takes
        // the JavaScript runtime.
        ReadYoutubeDlVersion(YoutubeDlToRun(), this, [this](const QString &version) {
            FindJsRuntime(choices_.JsRuntimeChoice(), this, [this, version](const JsRuntime &runtime) {
                if (stopped_) {
                    End(StepOutcome::Stop());
                    return;
                }
                const OutputProfile &profile = choices_.Profile();
                video_->runtime = runtime;
                video_->youtubeDlArguments = JsRuntimeArguments(version, runtime)
                    + DescriptionArguments(video_->link.address, FormatSelectorFor(profile), choices_.CookiesBrowser(),
                                           FormatSortFor(profile, choices_.AlwaysEncode()));
                running_ = true;
                run_.Start(YoutubeDlToRun(), video_->youtubeDlArguments, YoutubeDlFolder());
            });
        });
    }

    void Stop() override
    {
        stopped_ = true;
        if (running_)
            run_.Stop();
        else if (!video_)
            End(StepOutcome::Stop());
        // Else the version or the runtime is still being read: it ends then.
    }

private:
    void Given(const QString &output)
    {
        if (stopped_) {
            End(StepOutcome::Stop());
            return;
        }
        VideoRecord &video = *video_;
        if (const Message unreadable = ReadVideoDescription(output.toUtf8(), video.description);
            !unreadable.IsEmpty()) {
            End(DescriptionRefusal(run_.ExitCode(), run_.Errors() + output, output.trimmed().isEmpty(), unreadable,
                                   !video.runtime.IsEmpty()));
            return;
        }
        if (const StepOutcome refusal = CheckVideoPart(video.part, video.description.durationSeconds);
            refusal.Failed()) {
            End(refusal);
            return;
        }
        const double duration = video.description.durationSeconds;
        // FFmpeg follows redirects with the cookies it was given, to any host
        // whose name ends in theirs: a signed-in stream is fetched by our own
        // transfer, which keeps them to their host.
        const bool signedIn = std::any_of(video.description.streams.cbegin(), video.description.streams.cend(),
                                          [](const StreamFormat &stream) { return stream.SignedIn(); });
        video.readsPart =
            !video.part.Whole() && duration > 0 && video.part.Length(duration) < duration * ShortPartShare && !signedIn;
        // youtube-dl's title names the files; the watch page's stays the fallback.
        const QString described = CleanTitle(video.description.title);
        if (!described.trimmed().isEmpty())
            video.title =
                TitleThatFits(TitleForFileName(described, video.link.address), MaxFileNameBytes(GetTempFolder()));
        End(StepOutcome::Success());
    }

    const JobChoices &choices_;
    ConsoleRun run_;
    VideoRecord *video_ = nullptr;
    bool running_ = false;
    bool stopped_ = false;
};

} // namespace

std::unique_ptr<VideoStep> MakeDescriptionStep(const JobChoices &choices)
{
    return std::make_unique<Description>(choices);
}
