#include "core/job/CoverFetch.h"
#include "core/job/JobFolder.h"
#include "core/job/SubtitleTracks.h"
#include "core/job/VideoRecord.h"
#include "core/job/VideoStep.h"
#include "core/net/HttpRequest.h"
#include "core/net/PlaylistHostCheck.h"
#include "core/net/SmallFetch.h"

#include <algorithm>

namespace {

bool CarriesCookies(const EncoderInput &input)
{
    return input.playlist && std::any_of(input.headers.cbegin(), input.headers.cend(), [](const auto &header) {
               return IsCookieHeader(header.first);
           });
}

// Each playlist FFmpeg is to read with cookies is read first: FFmpeg would
// send them to every host whose name ends in the playlist's, so a playlist
// that names anything elsewhere is given none.
class PlaylistHostChecking : public VideoStep {
public:
    JobStep Step() const override { return JobStep::PlaylistHosts; }
    bool Applies(const VideoRecord &video) const override
    {
        return std::any_of(video.inputs.cbegin(), video.inputs.cend(), CarriesCookies);
    }

    void Start(VideoRecord &video, JobFolder &) override
    {
        video_ = &video;
        CheckFrom(0);
    }

    void Stop() override
    {
        stopped_ = true;
        if (check_)
            check_->Stop();
        else
            emit Finished(StepOutcome::Stop());
    }

private:
    void CheckFrom(qsizetype from)
    {
        const QList<EncoderInput> &inputs = video_->inputs;
        checked_ = std::find_if(inputs.cbegin() + from, inputs.cend(), CarriesCookies) - inputs.cbegin();
        if (checked_ == inputs.size()) {
            emit Finished(StepOutcome::Success());
            return;
        }
        if (check_)
            check_.release()->deleteLater();
        check_ = std::make_unique<PlaylistHostCheck>();
        connect(check_.get(), &PlaylistHostCheck::Finished, this, &PlaylistHostChecking::Checked);
        check_->Start(inputs[checked_].source, inputs[checked_].headers);
    }

    void Checked(const StepOutcome &outcome, bool onlyItsHost)
    {
        if (stopped_ || !outcome.Succeeded()) {
            emit Finished(stopped_ ? StepOutcome::Stop() : outcome);
            return;
        }
        if (!onlyItsHost)
            video_->inputs[checked_].headers.removeIf([](const auto &header) { return IsCookieHeader(header.first); });
        CheckFrom(checked_ + 1);
    }

    VideoRecord *video_ = nullptr;
    qsizetype checked_ = 0; // the playlist whose hosts are being checked
    std::unique_ptr<PlaylistHostCheck> check_;
    bool stopped_ = false;
};

// The cover, with the service's headers as its first stream is sent them. A
// cover that cannot be had is no failure: the file goes without.
class CoverFetching : public VideoStep {
public:
    CoverFetching() { connect(&fetch_, &CoverFetch::Finished, this, &CoverFetching::Fetched); }

    JobStep Step() const override { return JobStep::Cover; }
    bool Applies(const VideoRecord &video) const override
    {
        return video.tagging.write && video.profile.cover != CoverStyle::None && !video.description.coverUrl.isEmpty();
    }

    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        fetch_.Start(video.description.coverUrl, video.description.streams.value(0).headers, folder.Path(),
                     video.profile.IsAudio());
    }

    void Stop() override
    {
        stopped_ = true;
        if (video_)
            fetch_.Stop();
        else
            emit Finished(StepOutcome::Stop());
    }

private:
    void Fetched(const StepOutcome &outcome, const CoverPicture &cover)
    {
        if (stopped_ || outcome.status == StepStatus::Stopped) {
            emit Finished(StepOutcome::Stop());
            return;
        }
        video_->tagging.cover = cover;
        emit Finished(StepOutcome::Success());
    }

    CoverFetch fetch_;
    VideoRecord *video_ = nullptr;
    bool stopped_ = false;
};

// The chosen subtitles one after the other; one that cannot be had is left
// out, and named when the file is saved.
class SubtitleFetching : public VideoStep {
public:
    explicit SubtitleFetching(const Translator &translator) : translator_(translator) {}

    JobStep Step() const override { return JobStep::Subtitles; }
    bool Applies(const VideoRecord &video) const override { return !video.subtitlesToFetch.isEmpty(); }

    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        folder_ = folder.Path();
        FetchNext();
    }

    void Stop() override
    {
        stopped_ = true;
        if (fetch_)
            fetch_->Stop();
        else
            emit Finished(StepOutcome::Stop());
    }

private:
    void FetchNext()
    {
        if (video_->subtitlesToFetch.isEmpty()) {
            emit Finished(StepOutcome::Success());
            return;
        }
        const SubtitleTrack track = video_->subtitlesToFetch.takeFirst();
        if (fetch_)
            fetch_.release()->deleteLater();
        fetch_ = std::make_unique<SmallFetch>();
        connect(fetch_.get(), &SmallFetch::Finished, this,
                [this, track](const QByteArray &body) { Fetched(track, body); });
        fetch_->Start(track.url, video_->description.headers, SubtitleSizeLimit, SubtitleTimeLimitMs());
    }

    void Fetched(const SubtitleTrack &track, const QByteArray &body)
    {
        if (stopped_) {
            emit Finished(StepOutcome::Stop());
            return;
        }
        const QString path = folder_ + QStringLiteral("subtitles-%1.%2").arg(video_->subtitles.size()).arg(track.ext);
        Message why = fetch_->Failure();
        if (why.IsEmpty())
            why = KeepSubtitleTrack(body, track, video_->part, path);
        if (why.IsEmpty())
            video_->subtitles << SubtitleFile{path, track.language, SubtitleTrackTitle(track, translator_)};
        else
            video_->subtitlesMissing << MissingSubtitle{track.language, why};
        FetchNext();
    }

    const Translator &translator_;
    VideoRecord *video_ = nullptr;
    QString folder_;
    std::unique_ptr<SmallFetch> fetch_;
    bool stopped_ = false;
};

} // namespace

StepChain PreparationChain(const Translator &translator)
{
    StepChain chain;
    chain.push_back(std::make_unique<PlaylistHostChecking>());
    chain.push_back(std::make_unique<CoverFetching>());
    chain.push_back(std::make_unique<SubtitleFetching>(translator));
    return chain;
}
