#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/job/CoverFetch.h"
#include "core/job/JobChoices.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/StreamProbes.h"
#include "core/job/SubtitleTracks.h"
#include "core/job/VideoRecord.h"
#include "core/job/VideoStep.h"
#include "core/net/HttpRequest.h"
#include "core/net/PlaylistHostCheck.h"
#include "core/net/SmallFetch.h"
#include "core/text/LanguagePack.h"
#include "core/youtubedl/SubtitleChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// The tags of the saved file: youtube-dl's title, else the page's.
FileTags TagsOf(const VideoDescription &description, const QString &pageTitle)
{
    return {description.title.isEmpty() ? pageTitle : description.title, description.artist, description.date,
            description.webAddress};
}

// The names of what the conversion makes, in the folder chosen now: the
// result (a free name beside files that must stay), the album folder of a
// split, and the partial file, made at once so that a folder that cannot be
// written to is told before anything runs; FFmpeg's inputs; the tags and
// the chapters the file will say, the subtitles to fetch.
class OutputNaming : public VideoStep {
public:
    explicit OutputNaming(const JobChoices &choices) : choices_(choices) {}

    // Within the conversion's turn, done at once.
    JobStep Step() const override { return JobStep::ConversionTurn; }
    bool Applies(const VideoRecord &) const override { return true; }

    void Start(VideoRecord &video, JobFolder &jobFolder) override
    {
        const QString chosenFolder = choices_.OutputFolder();
        if (!UsableOutputFolder(chosenFolder)) {
            End(StepOutcome::Sentence({Texts::FolderMissing}));
            return;
        }
        const QString folder = IncludeTrailingPathDelimiter(chosenFolder);
        const QString extension = video.profile.extension;
        // An album needs at least two chapters; one would be the whole file again.
        const QList<VideoChapter> chapters = ChaptersOfPart(video.description.chapters, video.part);
        video.splitInto = choices_.OneFilePerChapter() && video.profile.IsAudio() && chapters.size() >= 2
            ? chapters
            : QList<VideoChapter>();
        const auto taken = [this, split = !video.splitInto.isEmpty()](const QString &path) {
            return choices_.KeepsFile(path) || (split && choices_.KeepsFile(path.left(path.lastIndexOf(u'.'))));
        };
        const QString outputTitle = FreeResultName(folder, video.title, extension, MaxFileNameBytes(folder), taken);
        video.renamed = outputTitle != TitleThatFits(video.title, MaxFileNameBytes(folder));
        video.output = folder + outputTitle + QLatin1Char('.') + extension;
        video.albumFolder = video.splitInto.isEmpty() ? QString() : folder + outputTitle;
        video.partial = PartialOutputPath(folder, outputTitle, extension);
        if (const QString reason = CreateEmptyFile(video.partial); !reason.isEmpty()) {
            const Message refusal{Texts::CannotWriteIntoFolder,
                                  {QDir::toNativeSeparators(QFileInfo(video.partial).absolutePath()), reason}};
            video.partial.clear();
            End(StepOutcome::Failure(refusal));
            return;
        }
        jobFolder.RecordPartial(video.partial);
        video.inputs.clear();
        for (qsizetype i = 0; i < video.description.streams.size(); ++i) {
            const StreamFormat &stream = video.description.streams[i];
            video.inputs << (stream.IsPlaylist()   ? EncoderInput{stream.url, true, stream.headers}
                                 : video.readsPart ? EncoderInput{stream.url, false, stream.headers, -1, -1, true}
                                                   : EncoderInput{video.downloads[i], false, {}});
            std::tie(video.inputs.last().from, video.inputs.last().to) = video.part.Bounds();
        }
        PrepareTagging(video, jobFolder);
        End(StepOutcome::Success());
    }

    // Done within Start: a Stop after it changes nothing.
    void Stop() override { End(StepOutcome::Stop()); }

private:
    // What the file says of the video; its chapters, for the formats that
    // take them, go to FFmpeg as a metadata file.
    void PrepareTagging(VideoRecord &video, JobFolder &jobFolder) const
    {
        video.tagging = FileTagging{choices_.WriteTags(), TagsOf(video.description, video.title), {}, {}};
        const QList<VideoChapter> chapters = ChaptersOfPart(video.description.chapters, video.part);
        if (video.tagging.write && TakesChapters(video.profile) && !chapters.isEmpty()) {
            // Without its chapters the file is still whole: no word when they cannot be written.
            const QString path = jobFolder.Path() + QStringLiteral("chapters.ffmetadata");
            QFile file(path);
            const QByteArray text = ChaptersMetadata(chapters);
            if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
                video.tagging.chaptersPath = path;
            video.tagging.chapters = chapters;
        }
        video.subtitlesToFetch =
            ChooseSubtitles(video.description.subtitles, choices_.Subtitles(), choices_.SubtitleLanguages());
    }

    const JobChoices &choices_;
};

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

    void Stop() override { StopRunning(check_.get()); }

private:
    void CheckFrom(qsizetype from)
    {
        const QList<EncoderInput> &inputs = video_->inputs;
        checked_ = std::find_if(inputs.cbegin() + from, inputs.cend(), CarriesCookies) - inputs.cbegin();
        if (checked_ == inputs.size()) {
            End(StepOutcome::Success());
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
        if (Stopped() || !outcome.Succeeded()) {
            End(Stopped() ? StepOutcome::Stop() : outcome);
            return;
        }
        if (!onlyItsHost)
            video_->inputs[checked_].headers.removeIf([](const auto &header) { return IsCookieHeader(header.first); });
        CheckFrom(checked_ + 1);
    }

    VideoRecord *video_ = nullptr;
    qsizetype checked_ = 0; // the playlist whose hosts are being checked
    std::unique_ptr<PlaylistHostCheck> check_;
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

    void Stop() override { StopRunning(video_ ? &fetch_ : nullptr); }

private:
    void Fetched(const StepOutcome &outcome, const CoverPicture &cover)
    {
        if (Stopped() || outcome.status == StepStatus::Stopped) {
            End(StepOutcome::Stop());
            return;
        }
        video_->tagging.cover = cover;
        End(StepOutcome::Success());
    }

    CoverFetch fetch_;
    VideoRecord *video_ = nullptr;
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

    void Stop() override { StopRunning(fetch_.get()); }

private:
    void FetchNext()
    {
        if (video_->subtitlesToFetch.isEmpty()) {
            End(StepOutcome::Success());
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
        if (Stopped()) {
            End(StepOutcome::Stop());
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
};

// A stream that already is what the profile makes is copied: the probes say
// what the fetched files hold, the picture of the first and the sound of
// the last. Streams FFmpeg reads itself are encoded.
class StreamProbing : public VideoStep {
public:
    StreamProbing(const JobChoices &choices, StreamProbes &probes) : choices_(choices), probes_(probes) {}

    JobStep Step() const override { return JobStep::Probe; }
    bool Applies(const VideoRecord &video) const override
    {
        const bool allFiles = std::none_of(video.inputs.cbegin(), video.inputs.cend(),
                                           [](const EncoderInput &input) { return input.playlist || input.web; });
        return allFiles && MayCopyStreams(video.profile, choices_.AlwaysEncode(), video.part);
    }

    void Start(VideoRecord &video, JobFolder &) override
    {
        video_ = &video;
        connect(&probes_, &StreamProbes::Probed, this, &StreamProbing::Check);
        for (qsizetype i = 0; i < video.inputs.size(); ++i)
            probes_.Probe(i, video.downloads.value(i));
        Check();
    }

    void Stop() override
    {
        // The copy decision is not waited for: what the probes find no longer counts.
        probes_.Stop();
        StopRunning<StreamProbes>(nullptr);
    }

private:
    void Check()
    {
        if (Stopped()) {
            End(StepOutcome::Stop());
            return;
        }
        const qsizetype count = video_->inputs.size();
        if (const StepOutcome failure = probes_.FailureAmong(count); !failure.Succeeded()) {
            End(failure);
            return;
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (!probes_.Ended(i))
                return;
        }
        const MediaFacts facts{probes_.Facts(0).picture, probes_.Facts(count - 1).sound};
        video_->copies = ChooseCopies(video_->profile, facts, video_->volume > 0);
        End(StepOutcome::Success());
    }

    const JobChoices &choices_;
    StreamProbes &probes_;
    VideoRecord *video_ = nullptr;
};

} // namespace

StepChain PreparationChain(const JobChoices &choices, const Translator &translator, StreamProbes &probes)
{
    StepChain chain;
    chain.push_back(std::make_unique<OutputNaming>(choices));
    chain.push_back(std::make_unique<PlaylistHostChecking>());
    chain.push_back(std::make_unique<CoverFetching>());
    chain.push_back(std::make_unique<SubtitleFetching>(translator));
    chain.push_back(std::make_unique<StreamProbing>(choices, probes));
    return chain;
}
