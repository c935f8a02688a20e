/*
 * Runs youtube-dl for one lookup at a time and hands its answer on by signal. Start launches the
 * run, Answered turns the output into a playlist or a reason, and running_ spans the time between,
 * so a second Start meanwhile is ignored.
 */
#include "core/job/PlaylistLookup.h"

#include "core/base/ConsoleRun.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlRun.h"

PlaylistLookup::PlaylistLookup(QObject *parent) : QObject(parent)
{
}

PlaylistLookup::~PlaylistLookup() = default;

void PlaylistLookup::Start(const QString &link, const QString &cookiesBrowser)
{
    if (running_)
        return;
    running_ = true;
    stopped_ = false;
    // The old run may still be emitting the signal that led to this Start, so it is deleted later
    // from the event loop. Releasing it also leaves youtubeDl_ null, which makes Stop do nothing
    // when youtube-dl is missing.
    if (youtubeDl_)
        youtubeDl_.release()->deleteLater();
    const Message missing = YoutubeDlToRunMissing();
    if (!missing.IsEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, missing] {
                running_ = false;
                emit Finished(missing, {});
            },
            Qt::QueuedConnection);
        return;
    }
    youtubeDl_ = std::make_unique<ConsoleRun>();
    youtubeDl_->SeparateErrors();
    connect(youtubeDl_.get(), &ConsoleRun::Finished, this, &PlaylistLookup::Answered);
    youtubeDl_->Start(YoutubeDlToRun(), PlaylistArguments(link, cookiesBrowser), YoutubeDlFolder());
}

void PlaylistLookup::Stop()
{
    if (!running_ || !youtubeDl_)
        return;
    stopped_ = true;
    youtubeDl_->Stop();
}

void PlaylistLookup::Answered(const QString &output)
{
    // Cleared before Finished goes out, so that a receiver can call Start again at once.
    running_ = false;
    PlaylistDescription playlist;
    if (stopped_) {
        emit Finished({}, playlist);
        return;
    }
    Message failure = ReadPlaylistDescription(output.toUtf8(), playlist);
    if (!failure.IsEmpty()) {
        // youtube-dl's own reason says more than ours.
        const QString reason = YoutubeDlFailureReason(youtubeDl_->Errors() + output);
        if (!reason.isEmpty())
            failure = OutsideMessage(reason);
    }
    emit Finished(failure, playlist);
}
