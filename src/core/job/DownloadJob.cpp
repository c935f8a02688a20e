#include "core/job/DownloadJob.h"

#include "core/base/ConsoleRun.h"
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/base/ProgressHalf.h"
#include "core/base/ProgressSink.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/Loudness.h"
#include "core/encoder/MediaProbe.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/ChapterSplit.h"
#include "core/job/CoverFetch.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/JobView.h"
#include "core/job/JobWaits.h"
#include "core/job/VideoLink.h"
#include "core/net/PageFetch.h"
#include "core/net/PlaylistHostCheck.h"
#include "core/net/SmallFetch.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "core/youtubedl/FormatSelector.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlReasons.h"
#include "core/youtubedl/YoutubeDlRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The tags of the saved file: youtube-dl's title, else the page's.
FileTags TagsOf(const VideoDescription &description, const QString &pageTitle)
{
    return {description.title.isEmpty() ? pageTitle : description.title, description.artist, description.date,
            description.webAddress};
}

// Whether streams that fit the profile are copied, so that the fetched
// files are worth probing.
bool MayCopy(const OutputProfile &profile, bool alwaysEncode)
{
    return !alwaysEncode && (!profile.copy.pictureCodec.isEmpty() || !profile.copy.soundCodec.isEmpty());
}

// A failure that a newer youtube-dl or the JavaScript runtime most often mends.
bool Mendable(const StepOutcome &outcome)
{
    return outcome.Failed()
        && (outcome.kind == JobMessageKind::OutdatedYoutubeDl || outcome.kind == JobMessageKind::MissingJsRuntime);
}

} // namespace

int &SubtitleTimeLimitMs()
{
    static int limit = 30000;
    return limit;
}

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
    page_.reset();
    youtubeDl_.reset();
    transfer_.reset();
    hostCheck_.reset();
    cover_.reset();
    subtitleFetch_.reset();
    subtitleRun_.reset();
    probes_.clear();
    const bool converting = encoder_ != nullptr || split_ != nullptr;
    encoder_.reset();
    split_.reset();
    if (!partial_.isEmpty())
        ForceDeleteFile(partial_);
    for (const QString &download : downloads_)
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
    link_ = link;
    mended_ = false;
    waited_ = false;
    secondsWaited_ = 0;
    view_.SetDownloadEnabled(false);
    Begin();
}

void DownloadJob::Begin()
{
    result_.clear();
    renamed_ = false;
    if (!UsableOutputFolder(choices_.OutputFolder())) {
        EndEarly(StepOutcome::Sentence({Texts::FolderMissing}));
        return;
    }
    if (!link_.accepted) {
        EndEarly(StepOutcome::Sentence({Texts::InvalidLink}));
        return;
    }
    if (const StepOutcome refusal = ReadVideoPart(choices_.PartFrom(), choices_.PartTo(), part_); refusal.Failed()) {
        EndEarly(refusal);
        return;
    }
    SetStep(JobStep::Title);
    page_ = std::make_unique<PageFetch>();
    connect(page_.get(), &PageFetch::Finished, this, &DownloadJob::TitleFetched);
    // A page that is slow to answer can be given up.
    view_.SetStopEnabled(true);
    page_->Start(link_.address);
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
        page_->Cancel();
        break;
    case JobStep::StreamAddress:
        youtubeDl_->Stop();
        break;
    case JobStep::Transfer:
        transfer_->Stop();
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
    case JobStep::PlaylistHosts:
        hostCheck_->Stop();
        break;
    case JobStep::Cover:
        cover_->Stop();
        break;
    case JobStep::Subtitles:
        if (subtitleFetch_)
            subtitleFetch_->Stop();
        if (subtitleRun_)
            subtitleRun_->Stop();
        break;
    case JobStep::Probe:
        for (const auto &[index, probe] : probes_)
            probe->Stop();
        break;
    case JobStep::Conversion:
        encoder_->Stop();
        break;
    case JobStep::Chapters:
        if (split_)
            split_->Stop();
        break;
    case JobStep::Idle:
    case JobStep::Finishing:
        break;
    }
}

void DownloadJob::TitleFetched(const StepOutcome &outcome, const QString &page)
{
    const std::optional<QString> title = TitleFromFetchedPage(page, link_.address);
    title_ = title ? TitleThatFits(*title, MaxFileNameBytes(GetTempFolder())) : QString();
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
    SetStep(JobStep::StreamAddress);
    if (youtubeDl_)
        youtubeDl_.release()->deleteLater();
    youtubeDl_ = std::make_unique<ConsoleRun>();
    youtubeDl_->SeparateErrors();
    connect(youtubeDl_.get(), &ConsoleRun::Finished, this, &DownloadJob::DescriptionGiven);
    const Message missing = YoutubeDlToRunMissing();
    if (!missing.IsEmpty()) {
        // Told from the event loop, as every answer of youtube-dl.
        QMetaObject::invokeMethod(
            this, [this, missing] { YoutubeDlCannotRun(missing); }, Qt::QueuedConnection);
        return;
    }
    // youtube-dl's version (read once per run) tells whether it takes the
    // JavaScript runtime.
    ReadYoutubeDlVersion(YoutubeDlToRun(), this, [this](const QString &version) {
        FindJsRuntime(choices_.JsRuntimeChoice(), this, [this, version](const JsRuntime &runtime) {
            if (step_ != JobStep::StreamAddress)
                return;
            if (state_.StopOrCloseRequested()) {
                CleanUp();
                return;
            }
            runtime_ = runtime;
            youtubeDlArguments_ = JsRuntimeArguments(version, runtime)
                + DescriptionArguments(link_.address, FormatSelectorFor(choices_.Profile()), choices_.CookiesBrowser(),
                                       FormatSortFor(choices_.Profile(), choices_.AlwaysEncode()));
            youtubeDl_->Start(YoutubeDlToRun(), youtubeDlArguments_, YoutubeDlFolder());
        });
    });
}

void DownloadJob::YoutubeDlCannotRun(const Message &why)
{
    if (step_ != JobStep::StreamAddress)
        return;
    CleanUp(state_.StopOrCloseRequested() ? StepOutcome::Stop() : StepOutcome::Failure(why));
}

void DownloadJob::DescriptionGiven(const QString &output)
{
    if (step_ != JobStep::StreamAddress)
        return;
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    const Message unreadable = ReadVideoDescription(output.toUtf8(), description_);
    if (!unreadable.IsEmpty()) {
        CleanUp(DescriptionRefusal(youtubeDl_->ExitCode(), youtubeDl_->Errors() + output, output.trimmed().isEmpty(),
                                   unreadable, !runtime_.IsEmpty()));
        return;
    }
    if (const StepOutcome refusal = CheckVideoPart(part_, description_.durationSeconds); refusal.Failed()) {
        CleanUp(refusal);
        return;
    }
    const double duration = description_.durationSeconds;
    // FFmpeg follows redirects with the cookies it was given, to any host
    // whose name ends in theirs: a signed-in stream is fetched by our own
    // transfer, which keeps them to their host.
    const bool signedIn = std::any_of(description_.streams.cbegin(), description_.streams.cend(),
                                      [](const StreamFormat &stream) { return stream.SignedIn(); });
    readsPart_ = !part_.Whole() && duration > 0 && part_.Length(duration) < duration * ShortPartShare && !signedIn;
    // youtube-dl's title names the files; the watch page's stays the fallback.
    const QString described = CleanTitle(description_.title);
    if (!described.trimmed().isEmpty())
        title_ = TitleThatFits(TitleForFileName(described, link_.address), MaxFileNameBytes(GetTempFolder()));
    view_.ShowProgressLabel();
    // Streams served only after the service's advert would be refused now.
    if (const int unserved = std::min(SecondsUntilServed(description_.streams, WaitClock()()), WaitBudgetLeft());
        unserved > 0) {
        Wait(unserved, Texts::WaitingForStreams, &DownloadJob::StartNextTransfer);
        return;
    }
    StartNextTransfer();
}

// The streams that are files are fetched one after the other, with one bar
// over them all; a playlist is left to FFmpeg.
void DownloadJob::StartNextTransfer()
{
    // A Stop that came as the last step ended is not lost.
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    const qsizetype next = downloads_.size();
    if (next == description_.streams.size()) {
        AwaitConversionTurn();
        return;
    }
    const StreamFormat &stream = description_.streams[next];
    if (stream.IsPlaylist() || readsPart_) {
        downloads_ << QString();
        StartNextTransfer();
        return;
    }
    const QString kind = description_.streams.size() == 1 ? QString()
        : next == 0                                       ? QStringLiteral(".video")
                                                          : QStringLiteral(".audio");
    downloads_ << folder_->Path() + title_ + kind + QStringLiteral(".flv");
    SetStep(JobStep::Transfer);
    if (transfer_) {
        fetchedBytes_ += transfer_->Received();
        transfer_.release()->deleteLater();
    }
    // What has arrived, and youtube-dl's sizes of what is still to come.
    qint64 total = fetchedBytes_;
    qsizetype files = 0;
    for (qsizetype i = 0; i < description_.streams.size(); ++i) {
        const StreamFormat &each = description_.streams[i];
        if (each.IsPlaylist())
            continue;
        ++files;
        if (i >= next)
            total = each.size >= 0 && total >= 0 ? total + each.size : -1;
    }
    // Without a total, two streams show in a half of the bar each, so that
    // the bar never runs full for the first and back for the second.
    const bool halves = total < 0 && files == 2;
    if (halves)
        streamHalves_[next] = std::make_unique<ProgressHalf>(view_.Progress(), next == 1);
    transfer_ = std::make_unique<StreamTransfer>(halves ? *streamHalves_[next] : view_.Progress());
    transfer_->SetRetryText(translator_.Text(Texts::Retrying));
    transfer_->SetSizeUnits({translator_.Text(Texts::UnitGigabytes), translator_.Text(Texts::UnitMegabytes),
                             translator_.Text(Texts::UnitKilobytes), translator_.Text(Texts::UnitBytes)});
    transfer_->SetWaitBudget(WaitBudgetLeft());
    connect(transfer_.get(), &StreamTransfer::Finished, this, &DownloadJob::TransferEnded);
    if (!addressRenewed_) {
        transfer_->RenewExpiredAddress();
        connect(transfer_.get(), &StreamTransfer::AddressExpired, this, &DownloadJob::RenewStreamAddress);
    }
    transfer_->Start(stream.url, downloads_.last(), stream.headers, halves ? 0 : fetchedBytes_, total, stream.chunkSize,
                     stream.size);
}

void DownloadJob::TransferEnded(const StepOutcome &outcome)
{
    secondsWaited_ += transfer_->WaitedForServer();
    if (outcome.Succeeded()) {
        if (MayCopyStreams(choices_.Profile()))
            ProbeFile(downloads_.size() - 1);
        StartNextTransfer();
        return;
    }
    StepOutcome told = outcome;
    // A refused stream is most often an address made by an old youtube-dl.
    if (transfer_->LastStatus() == 403 && outcome.Failed() && outcome.kind == JobMessageKind::Warning)
        told.kind = JobMessageKind::OutdatedYoutubeDl;
    if (transfer_->LastStatus() == 429 && outcome.Failed()) {
        told.kind = JobMessageKind::RateLimited;
        retryAfter_ = transfer_->RetryAfter();
    }
    CleanUp(told);
}

// The stream's address expired mid-way, as the service's do after some
// hours: youtube-dl is asked once more, as before, for new ones.
void DownloadJob::RenewStreamAddress()
{
    addressRenewed_ = true;
    if (youtubeDl_)
        youtubeDl_.release()->deleteLater();
    youtubeDl_ = std::make_unique<ConsoleRun>();
    youtubeDl_->SeparateErrors();
    connect(youtubeDl_.get(), &ConsoleRun::Finished, this, &DownloadJob::StreamAddressRenewed);
    if (!YoutubeDlToRunMissing().IsEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { StreamAddressRenewed({}); }, Qt::QueuedConnection);
        return;
    }
    youtubeDl_->Start(YoutubeDlToRun(), youtubeDlArguments_, YoutubeDlFolder());
}

void DownloadJob::StreamAddressRenewed(const QString &output)
{
    if (step_ != JobStep::Transfer || !transfer_)
        return;
    VideoDescription renewed;
    const qsizetype index = downloads_.size() - 1;
    const bool same = ReadVideoDescription(output.toUtf8(), renewed).IsEmpty()
        && renewed.streams.size() == description_.streams.size() && !renewed.streams[index].IsPlaylist();
    if (!same) {
        transfer_->Renew({}, {});
        return;
    }
    // The streams still to come have new addresses too.
    for (qsizetype i = 0; i < renewed.streams.size(); ++i) {
        description_.streams[i].url = renewed.streams[i].url;
        description_.streams[i].headers = renewed.streams[i].headers;
    }
    transfer_->Renew(renewed.streams[index].url, renewed.streams[index].headers);
}

// A part is cut to the frame, which copying cannot do.
bool DownloadJob::MayCopyStreams(const OutputProfile &profile) const
{
    return MayCopy(profile, choices_.AlwaysEncode()) && part_.Whole();
}

bool DownloadJob::FetchedPicture() const
{
    return std::any_of(description_.streams.cbegin(), description_.streams.cend(),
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
    profile_ = choices_.Profile();
    volume_ = choices_.VolumeIndex();
    view_.Progress().SetPosition(0);
    // Sound alone cannot make a video: a profile changed to one since the
    // streams were chosen has youtube-dl asked again, once.
    if (!profile_.IsAudio() && !FetchedPicture() && !askedAgain_) {
        askedAgain_ = true;
        DeleteDownloads();
        downloads_.clear();
        DropProbes();
        fetchedBytes_ = 0;
        if (transfer_)
            transfer_.release()->deleteLater();
        AskForStreams();
        return;
    }
    view_.Progress().ShowText(translator_.Text(Texts::Converting));
    const QString chosenFolder = choices_.OutputFolder();
    if (!UsableOutputFolder(chosenFolder)) {
        CleanUp(StepOutcome::Sentence({Texts::FolderMissing}));
        return;
    }
    const QString folder = IncludeTrailingPathDelimiter(chosenFolder);
    const QString extension = profile_.extension;
    // An album needs at least two chapters; one would be the whole file again.
    const QList<VideoChapter> chapters = ChaptersOfPart(description_.chapters, part_);
    splitInto_ =
        choices_.OneFilePerChapter() && profile_.IsAudio() && chapters.size() >= 2 ? chapters : QList<VideoChapter>();
    const auto taken = [this, split = !splitInto_.isEmpty()](const QString &path) {
        return choices_.KeepsFile(path) || (split && choices_.KeepsFile(path.left(path.lastIndexOf(u'.'))));
    };
    const QString outputTitle = FreeResultName(folder, title_, extension, MaxFileNameBytes(folder), taken);
    renamed_ = outputTitle != TitleThatFits(title_, MaxFileNameBytes(folder));
    output_ = folder + outputTitle + QLatin1Char('.') + extension;
    albumFolder_ = splitInto_.isEmpty() ? QString() : folder + outputTitle;
    partial_ = PartialOutputPath(folder, outputTitle, extension);
    if (const QString reason = CreateEmptyFile(partial_); !reason.isEmpty()) {
        const Message refusal{Texts::CannotWriteIntoFolder,
                              {QDir::toNativeSeparators(QFileInfo(partial_).absolutePath()), reason}};
        partial_.clear();
        CleanUp(StepOutcome::Failure(refusal));
        return;
    }
    folder_->RecordPartial(partial_);
    inputs_.clear();
    for (qsizetype i = 0; i < description_.streams.size(); ++i) {
        const StreamFormat &stream = description_.streams[i];
        inputs_ << (stream.IsPlaylist() ? EncoderInput{stream.url, true, stream.headers}
                        : readsPart_    ? EncoderInput{stream.url, false, stream.headers, -1, -1, true}
                                        : EncoderInput{downloads_[i], false, {}});
        std::tie(inputs_.last().from, inputs_.last().to) = part_.Bounds();
    }
    CheckPlaylistHosts(0);
}

// Each playlist FFmpeg is to read with cookies is read first: FFmpeg would
// send them to every host whose name ends in the playlist's, so a playlist
// that names anything elsewhere is given none.
void DownloadJob::CheckPlaylistHosts(qsizetype from)
{
    const auto carriesCookies = [](const EncoderInput &input) {
        return input.playlist && std::any_of(input.headers.cbegin(), input.headers.cend(), [](const auto &header) {
                   return header.first.compare("Cookie", Qt::CaseInsensitive) == 0;
               });
    };
    checkedInput_ = std::find_if(inputs_.cbegin() + from, inputs_.cend(), carriesCookies) - inputs_.cbegin();
    if (checkedInput_ == inputs_.size()) {
        StartTagging();
        return;
    }
    SetStep(JobStep::PlaylistHosts);
    hostCheck_ = std::make_unique<PlaylistHostCheck>();
    connect(hostCheck_.get(), &PlaylistHostCheck::Finished, this, &DownloadJob::PlaylistHostsChecked);
    hostCheck_->Start(inputs_[checkedInput_].source, inputs_[checkedInput_].headers);
}

void DownloadJob::PlaylistHostsChecked(const StepOutcome &outcome, bool onlyItsHost)
{
    if (step_ != JobStep::PlaylistHosts)
        return;
    if (state_.StopOrCloseRequested() || !outcome.Succeeded()) {
        CleanUp(state_.StopOrCloseRequested() ? StepOutcome::Stop() : outcome);
        return;
    }
    if (!onlyItsHost)
        inputs_[checkedInput_].headers.removeIf(
            [](const auto &header) { return header.first.compare("Cookie", Qt::CaseInsensitive) == 0; });
    hostCheck_.release()->deleteLater();
    CheckPlaylistHosts(checkedInput_ + 1);
}

void DownloadJob::StartTagging()
{
    tagging_ = FileTagging{choices_.WriteTags(), TagsOf(description_, title_), {}, {}};
    const QList<VideoChapter> chapters = ChaptersOfPart(description_.chapters, part_);
    if (tagging_.write && TakesChapters(profile_) && !chapters.isEmpty()) {
        // Without its chapters the file is still whole: no word when they cannot be written.
        const QString path = folder_->Path() + QStringLiteral("chapters.ffmetadata");
        QFile file(path);
        const QByteArray text = ChaptersMetadata(chapters);
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
            tagging_.chaptersPath = path;
        tagging_.chapters = chapters;
    }
    subtitlesToFetch_ = ChooseSubtitles(description_.subtitles, choices_.Subtitles(), choices_.SubtitleLanguages());
    if (tagging_.write && profile_.cover != CoverStyle::None && !description_.coverUrl.isEmpty()) {
        FetchCover();
        return;
    }
    FetchNextSubtitle();
}

void DownloadJob::FetchCover()
{
    SetStep(JobStep::Cover);
    cover_ = std::make_unique<CoverFetch>();
    connect(cover_.get(), &CoverFetch::Finished, this, &DownloadJob::CoverFetched);
    // The service's headers, as its first stream is sent them.
    cover_->Start(description_.coverUrl, description_.streams.value(0).headers, folder_->Path(), profile_.IsAudio());
}

void DownloadJob::CoverFetched(const StepOutcome &outcome, const CoverPicture &cover)
{
    if (step_ != JobStep::Cover)
        return;
    // A cover that could not be had is no failure: the file goes without.
    if (state_.StopOrCloseRequested() || outcome.status == StepStatus::Stopped) {
        CleanUp();
        return;
    }
    tagging_.cover = cover;
    FetchNextSubtitle();
}

// The chosen subtitles one after the other; one that cannot be had is left
// out, and named when the file is saved.
void DownloadJob::FetchNextSubtitle()
{
    if (subtitlesToFetch_.isEmpty()) {
        ProbeStreams();
        return;
    }
    SetStep(JobStep::Subtitles);
    const SubtitleTrack track = subtitlesToFetch_.takeFirst();
    if (subtitleFetch_)
        subtitleFetch_.release()->deleteLater();
    subtitleFetch_ = std::make_unique<SmallFetch>();
    connect(subtitleFetch_.get(), &SmallFetch::Finished, this,
            [this, track](const QByteArray &body) { SubtitleFetched(track, body); });
    subtitleFetch_->Start(track.url, description_.headers, SubtitleSizeLimit, SubtitleTimeLimitMs());
}

void DownloadJob::SubtitleFetched(const SubtitleTrack &track, const QByteArray &body)
{
    if (step_ != JobStep::Subtitles)
        return;
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    const QString path = folder_->Path() + QStringLiteral("subtitles-%1.%2").arg(subtitles_.size()).arg(track.ext);
    Message why = subtitleFetch_->Failure();
    if (why.IsEmpty())
        why = KeepSubtitleTrack(body, track, part_, path);
    if (why.IsEmpty())
        subtitles_ << SubtitleFile{path, track.language, SubtitleTrackTitle(track, translator_)};
    else
        subtitlesMissing_ << MissingSubtitle{track.language, why};
    FetchNextSubtitle();
}

// Into the file when its format takes text tracks, else beside it as
// SubRip files; subtitles that FFmpeg cannot read leave the file as it is.
void DownloadJob::WriteSubtitles()
{
    SetStep(JobStep::Subtitles);
    subtitleCommands_.clear();
    if (!EmbeddedSubtitleCodec(profile_).isEmpty()) {
        QStringList languages;
        for (const SubtitleFile &subtitle : std::as_const(subtitles_))
            languages << subtitle.language;
        subtitleCommands_ << std::pair{
            SubtitleEmbeddingArguments(profile_, partial_, subtitles_, partial_ + QStringLiteral(".subtitled")),
            languages};
    } else {
        for (const SubtitleFile &subtitle : std::as_const(subtitles_))
            subtitleCommands_ << std::pair{SubRipArguments(subtitle.path, SubRipPathBeside(output_, subtitle.language)),
                                           QStringList{subtitle.language}};
    }
    RunNextSubtitleCommand();
}

void DownloadJob::RunNextSubtitleCommand()
{
    if (state_.StopOrCloseRequested()) {
        QFile::remove(partial_ + QStringLiteral(".subtitled"));
        ConversionCleanUp(StepOutcome::Stop());
        return;
    }
    if (subtitleRun_ && !SubtitleRunTaken()) {
        for (const QString &language : std::as_const(subtitleRunLanguages_))
            subtitlesMissing_ << MissingSubtitle{language, {Texts::SubtitleUnreadable}};
    }
    if (subtitleCommands_.isEmpty()) {
        ConversionEnded(StepOutcome::Success());
        return;
    }
    if (subtitleRun_)
        subtitleRun_.release()->deleteLater();
    subtitleRun_ = std::make_unique<ConsoleRun>();
    connect(subtitleRun_.get(), &ConsoleRun::Finished, this, &DownloadJob::RunNextSubtitleCommand);
    const auto [arguments, languages] = subtitleCommands_.takeFirst();
    subtitleRunLanguages_ = languages;
    subtitleRun_->Start(GetEncoderProgram(), arguments, folder_->Path());
}

// Whether the FFmpeg run that ended wrote its subtitles: a file beside the
// result, or the result with them inside, which then takes its place.
bool DownloadJob::SubtitleRunTaken()
{
    const QString subtitled = partial_ + QStringLiteral(".subtitled");
    const bool embedding = QFileInfo::exists(subtitled);
    if (subtitleRun_->ExitCode() == 0
        && (!embedding
            || (GetFileSize64(subtitled) > SmallestResultBytes && ReplaceFileWith(subtitled, partial_).isEmpty())))
        return true;
    QFile::remove(subtitled);
    return false;
}

// A fetched file is probed as soon as it is there, beside the next transfer,
// when the profile chosen now could copy it: what it holds does not depend
// on the profile.
void DownloadJob::ProbeFile(qsizetype index)
{
    if (probes_.contains(index) || index >= downloads_.size() || downloads_[index].isEmpty())
        return;
    auto &probe = probes_[index];
    probe = std::make_unique<MediaProbe>();
    connect(probe.get(), &MediaProbe::Finished, this,
            [this, index](const StepOutcome &outcome, const MediaFacts &facts) { FileProbed(index, outcome, facts); });
    probe->Start(downloads_[index]);
}

// A stream that already is what the profile makes is copied: the probes
// say what the fetched files hold. Streams FFmpeg reads itself are encoded.
void DownloadJob::ProbeStreams()
{
    copies_ = {};
    const bool allFiles = std::none_of(inputs_.cbegin(), inputs_.cend(),
                                       [](const EncoderInput &input) { return input.playlist || input.web; });
    if (!MayCopyStreams(profile_) || !allFiles) {
        StartConversionRuns();
        return;
    }
    SetStep(JobStep::Probe);
    for (qsizetype i = 0; i < inputs_.size(); ++i)
        ProbeFile(i);
    StreamsProbed();
}

void DownloadJob::FileProbed(qsizetype index, const StepOutcome &outcome, const MediaFacts &facts)
{
    if (outcome.Succeeded())
        probed_[index] = facts;
    else if (step_ == JobStep::Probe)
        CleanUp(state_.StopOrCloseRequested() ? StepOutcome::Stop() : outcome);
    if (step_ == JobStep::Probe)
        StreamsProbed();
}

// Once every file has told: the picture of the first, the sound of the last.
void DownloadJob::StreamsProbed()
{
    if (step_ != JobStep::Probe || probed_.size() < inputs_.size())
        return;
    if (state_.StopOrCloseRequested()) {
        CleanUp();
        return;
    }
    const MediaFacts facts{probed_.value(0).picture, probed_.value(inputs_.size() - 1).sound};
    copies_ = ChooseCopies(profile_, facts, volume_ > 0);
    StartConversionRuns();
}

void DownloadJob::StartConversionRuns()
{
    SetStep(JobStep::Conversion);
    if (volume_ != NormaliseLoudnessIndex) {
        StartEncoding({});
        return;
    }
    // Loudness: a first pass measures the sound, in the bar's first half.
    firstPass_ = std::make_unique<ProgressHalf>(view_.Progress(), false);
    StartEncoderRun(*firstPass_, LoudnessMeasureArguments(inputs_), &DownloadJob::LoudnessMeasured);
}

void DownloadJob::StartEncoderRun(ProgressSink &progress, const QStringList &arguments,
                                  void (DownloadJob::*ended)(const StepOutcome &))
{
    encoder_ = std::make_unique<EncoderRun>(progress);
    encoder_->UseLengthWhenUnknown(static_cast<int>(description_.durationSeconds));
    if (!part_.Whole())
        encoder_->UseLength(static_cast<int>(std::ceil(part_.Length(description_.durationSeconds))));
    connect(encoder_.get(), &EncoderRun::Finished, this, ended);
    encoder_->Start(GetEncoderProgram(), arguments, folder_->LogPath());
}

bool DownloadJob::EncoderRunFailed(const StepOutcome &outcome)
{
    // Closing the window ends the conversion half-way as Stop does; its
    // result is no finished file.
    if (state_.StopOrCloseRequested()) {
        ConversionCleanUp(StepOutcome::Stop());
        return true;
    }
    if (!outcome.Succeeded()) {
        ConversionCleanUp(outcome);
        return true;
    }
    return false;
}

void DownloadJob::LoudnessMeasured(const StepOutcome &outcome)
{
    // A video without sound has nothing to measure: converted as it is.
    const QString log = QString::fromUtf8(LoadFileAsText(folder_->LogPath()));
    const bool nothingToMeasure = FoundNoSoundToMeasure(log) && !state_.StopOrCloseRequested();
    if (!nothingToMeasure && EncoderRunFailed(outcome))
        return;
    // Silence has no loudness to bring to the target: it is left as it is.
    const std::optional<LoudnessMeasurement> measured = ReadLoudnessMeasurement(log);
    encoder_.release()->deleteLater();
    StartEncoding(measured ? LoudnessFilter(*measured) : QString());
}

void DownloadJob::StartEncoding(const QString &loudnessFilter)
{
    ProgressSink *progress = &view_.Progress();
    if (volume_ == NormaliseLoudnessIndex) {
        // The second pass, in the bar's second half.
        secondPass_ = std::make_unique<ProgressHalf>(view_.Progress(), true);
        secondPass_->SetMaximum(firstPass_ ? firstPass_->Maximum() : 0);
        progress = secondPass_.get();
    }
    StartEncoderRun(*progress,
                    EncoderArgumentsFor(profile_, volume_, inputs_, partial_, loudnessFilter, &tagging_, copies_),
                    &DownloadJob::ConversionEnded);
}

void DownloadJob::ConversionEnded(const StepOutcome &outcome)
{
    if (EncoderRunFailed(outcome))
        return;
    if (GetFileSize64(partial_) <= SmallestResultBytes) {
        ConversionCleanUp(StepOutcome::Sentence({Texts::CannotDownload}));
        return;
    }
    if (!QFileInfo::exists(partial_)) {
        CleanUp(StepOutcome::Sentence({Texts::CannotDownload}));
        return;
    }
    if (!subtitles_.isEmpty() && !std::exchange(subtitlesWritten_, true)) {
        WriteSubtitles();
        return;
    }
    if (!splitInto_.isEmpty()) {
        SplitIntoChapters();
        return;
    }
    if (const QString reason = ReplaceFileWith(partial_, output_); !reason.isEmpty()) {
        ConversionCleanUp(
            StepOutcome::Failure({Texts::CannotReplaceFile, {QDir::toNativeSeparators(output_), reason}}));
        return;
    }
    partial_.clear();
    result_ = output_;
    SucceedAndFinish();
}

// The converted file, tagged and with its cover, is cut at its chapters.
void DownloadJob::SplitIntoChapters()
{
    split_ = std::make_unique<ChapterSplit>(view_.Progress());
    connect(split_.get(), &ChapterSplit::Finished, this, &DownloadJob::ChaptersSplit);
    SetStep(JobStep::Chapters);
    // A Stop taken as the step was told has ended the job already.
    if (step_ != JobStep::Chapters)
        return;
    split_->Start(profile_, partial_, albumFolder_, splitInto_, tagging_, *folder_);
}

void DownloadJob::ChaptersSplit(const StepOutcome &outcome)
{
    // Every chapter in place is a result, even with a Stop just come.
    if (!outcome.Succeeded()) {
        ConversionCleanUp(state_.StopOrCloseRequested() ? StepOutcome::Stop() : outcome);
        return;
    }
    ForceDeleteFile(partial_);
    partial_.clear();
    result_ = albumFolder_;
    SucceedAndFinish();
}

// The probes of files that are gone: they may be the ones whose signal
// brought us here.
void DownloadJob::DropProbes()
{
    for (auto &[index, probe] : probes_) {
        probe->disconnect(this);
        probe.release()->deleteLater();
    }
    probes_.clear();
    probed_.clear();
}

void DownloadJob::EndEarly(const StepOutcome &outcome)
{
    view_.SetDownloadEnabled(true);
    Done(outcome);
}

void DownloadJob::DeleteDownloads()
{
    for (const QString &download : downloads_) {
        if (!download.isEmpty())
            ForceDeleteFile(download);
    }
}

// Every way a job ends short of a result: its files go, the window idles.
void DownloadJob::CleanUp(const StepOutcome &outcome)
{
    DeleteDownloads();
    if (!partial_.isEmpty())
        ForceDeleteFile(partial_);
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
    if (part_.Whole())
        view_.VideoSaved(link_.videoId, output_, result_);
    view_.HideProgressLabel();
    view_.Progress().SetPosition(0);
    DeleteDownloads();
    // An earlier failure's log no longer tells of the last conversion.
    QFile::remove(KeptConversionLogPath());
    folder_.reset();
    const QString sound = CompletionSoundPath();
    const auto ready = [this] {
        view_.SetDownloadEnabled(true);
        view_.SetStopEnabled(false);
        // Saved all the same: what it goes without is told under it.
        StepOutcome saved = StepOutcome::Success();
        saved.reason = OutsideMessage(MissingSubtitlesText(subtitlesMissing_, translator_));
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
    askedAgain_ = false;
    addressRenewed_ = false;
    readsPart_ = false;
    subtitlesToFetch_.clear();
    subtitles_.clear();
    subtitlesMissing_.clear();
    subtitleCommands_.clear();
    subtitlesWritten_ = false;
    splitInto_.clear();
    downloads_.clear();
    DropProbes();
    description_ = VideoDescription();
    fetchedBytes_ = 0;
    partial_.clear();
    // The objects of the steps may be the ones whose signal brought us here.
    for (QObject *finished :
         {static_cast<QObject *>(page_.release()), static_cast<QObject *>(youtubeDl_.release()),
          static_cast<QObject *>(transfer_.release()), static_cast<QObject *>(hostCheck_.release()),
          static_cast<QObject *>(cover_.release()), static_cast<QObject *>(encoder_.release()),
          static_cast<QObject *>(split_.release()), static_cast<QObject *>(subtitleFetch_.release()),
          static_cast<QObject *>(subtitleRun_.release())}) {
        if (finished)
            finished->deleteLater();
    }
    folder_.reset();
    if (WaitAndTryAgain(outcome) || MendAndTryAgain(outcome))
        return;
    StepOutcome told = WithTimeToTryAgain(outcome, WaitClock()());
    if (mended_ && Mendable(outcome)) {
        // No offer to update again: it was just done.
        told.newestTried = true;
        told.kind = JobMessageKind::Warning;
    }
    Tell(told);
}

void DownloadJob::Tell(const StepOutcome &outcome)
{
    if (const QString message = translator_.Text(outcome); !message.isEmpty())
        view_.ShowMessage(message, outcome.kind);
    else if (outcome.Succeeded() && !outcome.reason.IsEmpty())
        view_.ShowMessage(translator_.Text(outcome.reason), JobMessageKind::Warning);
    emit Finished();
}

// The service refuses more requests for a while: the job waits as long as it
// asked (else a minute; within what is left of the video's waits), the
// seconds left on the bar, and tries once more.
bool DownloadJob::WaitAndTryAgain(const StepOutcome &failure)
{
    if (!failure.Failed() || failure.kind != JobMessageKind::RateLimited || waited_ || state_.StopOrCloseRequested()
        || WaitBudgetLeft() <= 0)
        return false;
    waited_ = true;
    const int asked = retryAfter_ > 0 ? std::min(retryAfter_, LongestRateLimitWait) : DefaultRateLimitWait;
    retryAfter_ = 0;
    state_.running = true;
    view_.SetDownloadEnabled(false);
    view_.SetStopEnabled(true);
    Wait(std::min(asked, WaitBudgetLeft()), Texts::WaitingForService, &DownloadJob::TryAgainAfterWait);
    return true;
}

int DownloadJob::WaitBudgetLeft() const
{
    return std::max(VideoWaitBudget - secondsWaited_, 0);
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
    ++secondsWaited_;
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

// A failure that a newer youtube-dl or the JavaScript runtime most often
// mends: they are updated, when the view may, and the video tried once more.
bool DownloadJob::MendAndTryAgain(const StepOutcome &failure)
{
    if (!Mendable(failure) || mended_ || state_.StopOrCloseRequested())
        return false;
    const int mending = ++mendings_;
    const QPointer<DownloadJob> self(this);
    const bool begun = view_.MendYoutubeDl([self, mending, failure](bool newest) {
        if (self && self->step_ == JobStep::Mending && self->mendings_ == mending)
            self->Mended(failure, newest);
    });
    if (!begun)
        return false;
    mended_ = true;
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
