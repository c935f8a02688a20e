#pragma once

#include "core/base/ProgressSink.h"
#include "core/job/JobChoices.h"
#include "core/job/JobView.h"
#include "core/job/QueueFile.h"
#include "core/job/VideoJob.h"
#include "core/text/LanguagePack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Translator;

// Saves queued videos one at a time, each with the profile, volume and
// folder chosen when it was queued. A failed video is marked with its reason
// and the queue goes on; no message per video, and the completion sound once
// at the end. The queue is kept in its file as each row changes.
class DownloadQueue : public QObject, private JobView, private JobChoices, private ProgressSink {
    Q_OBJECT

public:
    // The window's view shows the video in hand; its choices give what is
    // not chosen per video (sound, cookies, runtime, tags). It holds at most
    // rowLimit rows. Each video is saved by a job that makeJob makes (a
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
    // Ends the video in hand (marked stopped). With the whole queue, the rest
    // stay waiting and nothing more starts; otherwise the next one starts.
    void Stop(bool wholeQueue);
    // Goes on with the waiting rows after a whole-queue Stop.
    void Resume();
    // Removes the finished rows, and the waiting ones too when asked; never
    // the row in hand.
    void Clear(bool waitingToo);
    // The window is closing: the video in hand ends and is kept waiting, to
    // start again from its beginning next time, as are the rest.
    void WindowClosed();

    const QList<QueueEntry> &Entries() const { return entries_; }
    bool Running() const { return job_ != nullptr; }
    // Whether rows wait for a Resume after a whole-queue Stop or a restart.
    bool Paused() const { return paused_ && !job_ && WaitingCount(entries_) > 0; }
    // The row in hand; -1 when none.
    qsizetype Current() const { return current_; }
    // The percentage of the row in hand.
    int Percent() const { return percent_; }

signals:
    void RowChanged(qsizetype row);
    void RowsChanged();
    // The queue has run out: how many were saved of how many, and the
    // "<title>: <reason>" of each that failed. The kind is how the summary
    // is told: with the offer to update youtube-dl when a failure was one
    // that a newer youtube-dl or the JavaScript runtime most often mends.
    void Finished(int saved, int total, const QStringList &failures, JobMessageKind kind);
    // The queue's file could not be written: told once, at the first failure.
    void NotKept(const Message &why);

private:
    void StartNext();
    void StepEntered(JobStep step);
    void JobFinished();
    void Keep();
    void SetState(QueueState state);
    void NoteTitle();
    void EndRun();

    // The window's view, for the video in hand.
    void SetDownloadEnabled(bool) override {}
    void SetStopEnabled(bool enabled) override { view_.SetStopEnabled(enabled); }
    ProgressSink &Progress() override { return *this; }
    void ShowProgressLabel() override { view_.ShowProgressLabel(); }
    void HideProgressLabel() override { view_.HideProgressLabel(); }
    void ShowMessage(const QString &text, JobMessageKind kind) override;
    void PlaySound(const QString &, std::function<void()> done) override { done(); }

    // The row's own choices.
    QString OutputFolder() const override;
    const OutputProfile &Profile() const override;
    int VolumeIndex() const override;
    bool PlaySoundWhenDone() const override { return false; }
    QString CookiesBrowser() const override { return choices_.CookiesBrowser(); }
    QString JsRuntimeChoice() const override { return choices_.JsRuntimeChoice(); }
    bool WriteTags() const override { return choices_.WriteTags(); }
    bool AlwaysEncode() const override { return choices_.AlwaysEncode(); }
    bool KeepsFile(const QString &path) const override;

    // The bar, with the row's percentage noted.
    int Maximum() const override { return view_.Progress().Maximum(); }
    void SetMaximum(int maximum) override;
    int Position() const override { return view_.Progress().Position(); }
    void SetPosition(int position) override;
    void ShowText(const QString &text) override;

    JobView &view_;
    const JobChoices &choices_;
    const Translator &translator_;
    QString filePath_;
    qsizetype rowLimit_;
    VideoJobFactory makeJob_;
    QList<QueueEntry> entries_;
    std::unique_ptr<VideoJob> job_;
    qsizetype current_ = -1;
    int percent_ = 0;
    bool paused_ = false;
    bool closing_ = false;
    bool toldNotKept_ = false;
    int runSaved_ = 0;
    int runTotal_ = 0;
    QStringList runFailures_;
    JobMessageKind runKind_ = JobMessageKind::Warning;
};
