#pragma once

#include "core/job/FollowedPlaylists.h"
#include "core/job/JobView.h"
#include "core/job/KeptQueues.h"
#include "core/job/QueueFile.h"
#include "core/job/VideoLink.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DesktopStatus;
class DownloadQueue;
class PlaylistLookup;
class QueueList;
class Translator;
class WindowJobView;
struct Message;
struct PlaylistDescription;
struct QueueEntry;
namespace Ui {
class MainWindow;
}

// The main window's side of several videos at once: several links or a
// playlist go into the queue, shown below the controls; Stop asks whether
// the rest of the queue waits; one summary, sound and notice at its end; a
// queue left by the last run is offered again.
class WindowQueue : public QObject {
    Q_OBJECT

public:
    WindowQueue(QWidget *window, Ui::MainWindow *ui, WindowJobView &view, const Translator &translator,
                DesktopStatus &desktop, const QString &queueFolder);
    ~WindowQueue() override;

    // How one video starts when no queue is there: the window's own job.
    void StartSingleWith(std::function<void(const WatchLink &link)> start) { startSingle_ = std::move(start); }

    // The list, for the window to place.
    QueueList *List() const { return list_; }
    const DownloadQueue &Queue() const { return *queue_; }

    // Takes the address box's text when it is for the queue: several links,
    // a playlist, any link while a queue is there, or nothing to resume a
    // stopped queue. False when it is one video for the window's job.
    bool Take(const QString &text);
    // Stop while the queue runs: the video in hand ends and, with more
    // waiting, the question whether the whole queue stops; otherwise a
    // playlist being read is no longer. False when neither runs.
    bool Stop();
    // Exit and the close box: the video in hand ends, the rest are kept.
    void WindowClosed();
    // Whether a video of the queue or a playlist lookup is under way.
    bool Busy() const;

    // At start: the queues that closed or killed runs left (never one of a
    // copy still running), offered to go on; a file that could not be read
    // is told of.
    void OfferKeptQueue();
    // Queues the new videos of the followed playlists, each with the
    // choices it was followed with; nothing when a check runs already.
    void CheckFollowedPlaylists();
    // Where this copy keeps its queue.
    const QString &FilePath() const { return ownFile_->Path(); }

signals:
    // The list has appeared or gone.
    void ListShown(bool shown);

private:
    // Rows of the window's choices; whole: without the window's part (a playlist's).
    void AddLinks(const QStringList &links, const QStringList &titles = {}, bool whole = false);
    // Into the queue; a word when some did not fit.
    void Enqueue(const QList<QueueEntry> &entries);
    void LookUpPlaylist(const WatchLink &link);
    void PlaylistAnswered(const WatchLink &link, const Message &failure, const PlaylistDescription &playlist);
    void TakeOneVideo(const WatchLink &link);
    enum class PlaylistChoice { ThisVideo, NewVideos, AllVideos, Nothing };
    PlaylistChoice AskAboutPlaylist(const WatchLink &link, const PlaylistDescription &playlist, qsizetype alreadySaved,
                                    bool &follow);
    void Follow(const WatchLink &link, const PlaylistDescription &playlist);
    void LookAtNextFollowed();
    void FollowedLookedAt(const FollowedPlaylist &followed, const Message &failure, const PlaylistDescription &listing);
    // A row of a followed playlist has ended, or the person took it out.
    void FollowedRowEnded(const QueueEntry &entry);
    void FollowedRowsTakenOut(const QList<QueueEntry> &entries);
    // Tells what went wrong with the files of followed playlists and saved
    // videos, each once, and the troubles given.
    void TellFileTroubles(const QList<OwnJsonTrouble> &troubles = {});
    void QueueFinished(int saved, int total, const QStringList &failures, JobMessageKind kind, int secondsWaited);
    void TellSummary(const QString &summary, const QString &failures, const QString &folder, JobMessageKind kind);
    void RowsChanged();
    QueueEntry EntryFor(const QString &link, const QString &title, bool whole) const;

    QWidget *window_;
    Ui::MainWindow *ui_;
    WindowJobView &view_;
    const Translator &translator_;
    DesktopStatus &desktop_;
    QString queueFolder_;
    std::unique_ptr<OwnQueueFile> ownFile_;
    std::unique_ptr<DownloadQueue> queue_;
    std::unique_ptr<PlaylistLookup> lookup_;
    // The followed playlists still to look at in this check, its own lookup,
    // and the titles of those that brought videos, for the summary.
    FollowedPlaylists followed_;
    QList<FollowedPlaylist> toCheck_;
    std::unique_ptr<PlaylistLookup> followedLookup_;
    QStringList followedQueued_;
    QStringList followedGivenUp_; // the videos that failed at their last allowed check
    QueueList *list_ = nullptr;
    std::function<void(const WatchLink &)> startSingle_;
    bool listShown_ = false;
    bool stoppedLookup_ = false;
};
