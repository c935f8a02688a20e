#pragma once

#include "core/job/JobChoices.h"
#include "core/job/JobView.h"
#include "core/job/QueueFile.h"
#include "core/job/VideoJob.h"
#include "core/text/LanguagePack.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <utility>

class Translator;

// A queue of more rows than this pauses between its videos, for a random
// time in this range (milliseconds; tests shorten it), as a person would.
inline constexpr qsizetype RowsBeforePauses = 20;
std::pair<int, int> &PauseBetweenVideosMs();

// Saves queued videos, each with the profile, volume and folder chosen when
// it was queued. While one video converts, the next one's description and
// transfer go on: at most two videos are in hand, never two transfers or two
// conversions at once. A failed video is marked with its reason and the
// queue goes on; no message per video, and the completion sound once at the
// end. The queue is kept in its file as each row changes.
class DownloadQueue : public QObject {
    Q_OBJECT

public:
    // The window's view shows the first video in hand; its choices give what
    // is not chosen per video (sound, cookies, runtime, tags). It holds at
    // most rowLimit rows. Each video is saved by a job that makeJob makes (a
    // DownloadJob unless given).
    DownloadQueue(JobView &view, const JobChoices &choices, const Translator &translator, QString filePath,
                  QObject *parent = nullptr, qsizetype rowLimit = QueueEntryLimit, VideoJobFactory makeJob = {});
    ~DownloadQueue() override;

    // Appends the entries and starts the first waiting one unless a video is
    // in hand. The queue holds at most its limit of rows: finished ones
    // make room first, and what still does not fit is left out. Returns how
    // many entries were left out.
    qsizetype Add(const QList<QueueEntry> &entries);
    // Removes a waiting row; false for any other.
    bool Remove(qsizetype row);
    // Ends the first video in hand (marked stopped). With the whole queue,
    // the next one already begun goes back to waiting with the rest, and
    // nothing more starts; otherwise the next one goes on. With none in
    // hand, it ends the pause for a limit of the session likewise.
    void Stop(bool wholeQueue);
    // Goes on with the waiting rows after a whole-queue Stop.
    void Resume();
    // Removes the finished rows, and the waiting ones too when asked; never
    // a row in hand.
    void Clear(bool waitingToo);
    // The window is closing: the videos in hand end and are kept waiting, to
    // start again from their beginning next time, as are the rest.
    void WindowClosed();

    const QList<QueueEntry> &Entries() const { return entries_; }
    bool Running() const { return !inHand_.empty() || pausing_ || sessionLeft_ > 0; }
    // Whether rows wait for a Resume after a whole-queue Stop or a restart.
    bool Paused() const { return paused_ && inHand_.empty() && WaitingCount(entries_) > 0; }
    // The row the window's bar shows; -1 when none.
    qsizetype Current() const;
    // Whether a job has the row.
    bool InHand(qsizetype row) const;
    // The percentage of a row in hand; 0 for any other.
    int PercentOf(qsizetype row) const;

signals:
    void RowChanged(qsizetype row);
    void RowsChanged();
    // The queue has run out: how many were saved of how many, and the
    // "<title>: <reason>" of each that failed. The kind is how the summary
    // is told: with the offer to update youtube-dl when a failure was one
    // that a newer youtube-dl or the JavaScript runtime most often mends.
    // secondsWaited: how long its videos waited for the service's limits,
    // and it for a limit of the session. A video whose session the service
    // limits goes back to waiting (once), and the queue pauses for
    // SessionLimitSeconds() before it goes on.
    void Finished(int saved, int total, const QStringList &failures, JobMessageKind kind, int secondsWaited);
    // The row's video has ended saved, failed or stopped (as the entry now is).
    void RowEnded(const QueueEntry &entry);
    // The queue's file could not be written: told once, at the first failure.
    void NotKept(const Message &why);

private:
    class Video;
    friend class Video;

    void StartNext();
    void StartRow(qsizetype row);
    void StepEntered(Video &video, JobStep step);
    void JobFinished(Video &video, const StepOutcome &outcome);
    void Promote();
    void Keep();
    void SetState(qsizetype row, QueueState state);
    void NoteTitle(Video &video);
    void EndRun();
    void PauseForSession();
    void SessionSecondPassed();
    void ShowSessionPause();
    void EndSessionPause();
    bool KeepsFile(const QString &path) const;

    JobView &view_;
    const JobChoices &choices_;
    const Translator &translator_;
    QString filePath_;
    qsizetype rowLimit_;
    VideoJobFactory makeJob_;
    QList<QueueEntry> entries_;
    // The videos in hand, the one the bar shows first; the second only
    // fetches, and waits for its turn to convert.
    std::vector<std::unique_ptr<Video>> inHand_;
    bool paused_ = false;
    bool closing_ = false;
    bool toldNotKept_ = false;
    int runSaved_ = 0;
    int runTotal_ = 0;
    QStringList runFailures_;
    JobMessageKind runKind_ = JobMessageKind::Warning;
    bool runMended_ = false; // youtube-dl was updated for a video of this run
    int runStarted_ = 0;
    int runWaited_ = 0;
    bool pausing_ = false; // between two videos of a long queue
    bool pauseTaken_ = false;
    QTimer sessionTimer_;
    int sessionLeft_ = 0;         // seconds of the pause for a limit of the session
    QSet<QString> sessionPaused_; // the links whose videos it paused for, this run
};
