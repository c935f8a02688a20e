/*
 * Fetches a video's file streams one at a time. StartNext picks a stream and starts its transfer;
 * TransferEnded goes back to StartNext or ends the step. The list video.downloads is the shared
 * cursor: it has one entry for each stream already reached, empty for those without a file, so its
 * last entry belongs to the transfer in hand. When an address expires, RenewAddress runs
 * youtube-dl and AddressRenewed passes the answer to that same transfer.
 */
#include "core/job/TransferStep.h"

#include "core/base/ConsoleRun.h"
#include "core/base/ProgressHalf.h"
#include "core/job/JobChoices.h"
#include "core/job/JobFileNames.h"
#include "core/job/JobFolder.h"
#include "core/job/RetryPolicy.h"
#include "core/job/StreamProbes.h"
#include "core/job/VideoRecord.h"
#include "core/net/StreamTransfer.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlRun.h"

#include <algorithm>

namespace {

// readsPart holds for the whole video, so when it is set no stream is fetched and Applies is
// false.
bool Fetched(const VideoRecord &video, const StreamFormat &stream)
{
    return !stream.IsPlaylist() && !video.readsPart;
}

class Transfers : public VideoStep {
public:
    Transfers(ProgressSink &progress, const Translator &translator, const JobChoices &choices, StreamProbes &probes,
              RetryPolicy &retries)
        : progress_(progress), translator_(translator), choices_(choices), probes_(probes), retries_(retries)
    {
    }

    JobStep Step() const override { return JobStep::Transfer; }
    bool Applies(const VideoRecord &video) const override
    {
        return std::any_of(video.description.streams.cbegin(), video.description.streams.cend(),
                           [&video](const StreamFormat &stream) { return Fetched(video, stream); });
    }

    void Start(VideoRecord &video, JobFolder &folder) override
    {
        video_ = &video;
        folder_ = folder.Path();
        StartNext();
    }

    // transfer_ keeps a finished transfer until StartNext replaces it, so running_ decides whether
    // there is one to stop.
    void Stop() override { StopRunning(running_ ? transfer_.get() : nullptr); }

private:
    void StartNext()
    {
        VideoRecord &video = *video_;
        const QList<StreamFormat> &streams = video.description.streams;
        // The streams FFmpeg reads itself have no file.
        while (video.downloads.size() < streams.size() && !Fetched(video, streams[video.downloads.size()]))
            video.downloads << QString();
        const qsizetype next = video.downloads.size();
        if (next == streams.size()) {
            End(StepOutcome::Success());
            return;
        }
        const StreamFormat &stream = streams[next];
        // Appended before the transfer starts: TransferEnded and AddressRenewed take
        // downloads.size() - 1 as the index of the stream in hand.
        video.downloads << FetchedStreamPath(folder_, video.title, next, streams.size());
        // StartNext is also reached from the old transfer's own Finished signal, so that object is
        // left to deleteLater instead of being destroyed while it is still emitting. Its byte
        // count has to be read before it is let go.
        if (transfer_) {
            video.fetchedBytes += transfer_->Received();
            transfer_.release()->deleteLater();
        }
        // What has arrived, and youtube-dl's sizes of what is still to come.
        qint64 total = video.fetchedBytes;
        qsizetype files = 0;
        // Streams before next only add to files, as their bytes are already in fetchedBytes. With
        // 30 fetched, next at 1 and sizes 50 and 20 to come, total goes 30, 80, 100. One unknown
        // size makes it -1, and it stays so whatever follows.
        for (qsizetype i = 0; i < streams.size(); ++i) {
            const StreamFormat &each = streams[i];
            if (each.IsPlaylist())
                continue;
            ++files;
            if (i >= next)
                total = each.size >= 0 && total >= 0 ? total + each.size : -1;
        }
        // Without a total, two streams show in a half of the bar each, so that
        // the bar never runs full for the first and back for the second.
        const bool halves = total < 0 && files == 2 && next < 2;
        if (halves)
            halves_[next] = std::make_unique<ProgressHalf>(progress_, next == 1);
        transfer_ = std::make_unique<StreamTransfer>(halves ? *halves_[next] : progress_);
        transfer_->SetRetryText(translator_.Text(Texts::Retrying));
        transfer_->SetSizeUnits({translator_.Text(Texts::UnitGigabytes), translator_.Text(Texts::UnitMegabytes),
                                 translator_.Text(Texts::UnitKilobytes), translator_.Text(Texts::UnitBytes)});
        // The budget is what earlier pauses have left for this video, so that several streams
        // together keep within it.
        transfer_->SetWaitBudget(retries_.WaitLeft());
        connect(transfer_.get(), &StreamTransfer::Finished, this, &Transfers::TransferEnded);
        // The flag is in the video's record, so once one stream has had its address renewed, the
        // transfers started after it are not set up to ask again.
        if (!video.addressRenewed) {
            transfer_->RenewExpiredAddress();
            connect(transfer_.get(), &StreamTransfer::AddressExpired, this, &Transfers::RenewAddress);
        }
        running_ = true;
        // A half shows this stream alone and starts at 0; the shared bar goes on from the bytes of
        // the streams before.
        transfer_->Start(stream.url, video.downloads.last(), stream.headers, halves ? 0 : video.fetchedBytes, total,
                         stream.chunkSize, stream.size);
    }

    void TransferEnded(const StepOutcome &outcome)
    {
        running_ = false;
        // Counted before the outcome is looked at, so that pauses of a failed or stopped transfer
        // count too, and before StartNext reads WaitLeft for the next one.
        retries_.Waited(transfer_->WaitedForServer());
        if (outcome.Succeeded() && !Stopped()) {
            // Probed beside the next transfer when the profile chosen now
            // could copy it: what it holds does not depend on the profile.
            if (MayCopyStreams(choices_.Profile(), choices_.AlwaysEncode(), video_->part))
                probes_.Probe(video_->downloads.size() - 1, video_->downloads.last());
            StartNext();
            return;
        }
        // A stop wins over whatever the transfer reported, even a success that arrived just as it
        // was asked for.
        StepOutcome told = Stopped() ? StepOutcome::Stop() : outcome;
        // A refused stream is most often an address made by an old youtube-dl.
        if (transfer_->LastStatus() == 403 && told.Failed() && told.kind == JobMessageKind::Warning)
            told.kind = JobMessageKind::OutdatedYoutubeDl;
        // Unlike the 403 above, which changes only a plain Warning, a 429 replaces any kind of
        // failure, since RetryPolicy waits for RateLimited alone.
        if (transfer_->LastStatus() == 429 && told.Failed()) {
            told.kind = JobMessageKind::RateLimited;
            video_->retryAfter = transfer_->RetryAfter();
        }
        End(told);
    }

    // The stream's address expired mid-way, as the service's do after some
    // hours: youtube-dl is asked once more, as before, for new ones.
    void RenewAddress()
    {
        video_->addressRenewed = true;
        if (youtubeDl_)
            youtubeDl_.release()->deleteLater();
        youtubeDl_ = std::make_unique<ConsoleRun>();
        youtubeDl_->SeparateErrors();
        connect(youtubeDl_.get(), &ConsoleRun::Finished, this, &Transfers::AddressRenewed);
        if (!YoutubeDlToRunMissing().IsEmpty()) {
            // Queued, so that the handler of AddressExpired returns before the transfer is
            // answered; the empty output then takes the same way as an answer of youtube-dl.
            QMetaObject::invokeMethod(
                this, [this] { AddressRenewed({}); }, Qt::QueuedConnection);
            return;
        }
        youtubeDl_->Start(YoutubeDlToRun(), video_->youtubeDlArguments, YoutubeDlFolder());
    }

    void AddressRenewed(const QString &output)
    {
        // The answer can arrive after the step or its transfer has ended, when nothing waits for
        // it any more.
        if (Ended() || !running_)
            return;
        VideoDescription renewed;
        QList<StreamFormat> &streams = video_->description.streams;
        const qsizetype index = video_->downloads.size() - 1;
        // Old and new streams are paired by position alone, so their counts must agree. That test
        // also comes before the index is used, which keeps it in range.
        const bool same = ReadVideoDescription(output.toUtf8(), renewed).IsEmpty()
            && renewed.streams.size() == streams.size() && !renewed.streams[index].IsPlaylist();
        if (!same) {
            transfer_->Renew({}, {});
            return;
        }
        // The streams still to come have new addresses too.
        for (qsizetype i = 0; i < renewed.streams.size(); ++i) {
            // Only address and headers are replaced; the sizes stay, so the total given to the
            // running transfer still fits the list.
            streams[i].url = renewed.streams[i].url;
            streams[i].headers = renewed.streams[i].headers;
        }
        transfer_->Renew(renewed.streams[index].url, renewed.streams[index].headers);
    }

    ProgressSink &progress_;
    const Translator &translator_;
    const JobChoices &choices_;
    StreamProbes &probes_;
    RetryPolicy &retries_;
    // Borrowed from Start, and used by the signal handlers long after it returns, so the record
    // must outlive the transfers.
    VideoRecord *video_ = nullptr;
    QString folder_;
    // The bar's halves outlive the transfers that show on them.
    std::unique_ptr<ProgressSink> halves_[2];
    // Declared after halves_, so it is destroyed before the sink it may be reporting to.
    std::unique_ptr<StreamTransfer> transfer_;
    std::unique_ptr<ConsoleRun> youtubeDl_;
    bool running_ = false;
};

} // namespace

std::unique_ptr<VideoStep> MakeTransferStep(ProgressSink &progress, const Translator &translator,
                                            const JobChoices &choices, StreamProbes &probes, RetryPolicy &retries)
{
    return std::make_unique<Transfers>(progress, translator, choices, probes, retries);
}
