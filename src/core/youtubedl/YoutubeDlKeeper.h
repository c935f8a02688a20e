#pragma once

#include "core/base/ProgressSink.h"
#include "core/youtubedl/YoutubeDlUpdate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DenoUpdate;
class SettingsStore;

// Keeps our own yt-dlp current, and Deno as its JavaScript runtime when the
// system has no other: on demand, and once a day with the daily update
// check. A daily update is quiet; only youtube-dl's second failure in a row
// is told.
class YoutubeDlKeeper : public QObject {
    Q_OBJECT

public:
    explicit YoutubeDlKeeper(SettingsStore &store, QObject *parent = nullptr);
    ~YoutubeDlKeeper() override;

    // The release pages: the stored settings, else yt-dlp's and Deno's own.
    QString Releases() const;
    QString DenoReleases() const;
    bool Running() const { return update_ || awaitingRuntime_ || deno_; }

    // Updates now, its progress shown there (which must outlive the update).
    void UpdateNow(ProgressSink &progress);
    // Updates when the last daily try is more than a day old, or there was none.
    void UpdateIfDue();
    // Updates quietly for a video that failed in a way a newer youtube-dl or
    // the runtime mends, and calls done with whether youtube-dl is now the
    // newest (updated or found current). An update under way is awaited.
    // False, doing nothing, when an update began less than an hour ago.
    bool Mend(std::function<void(bool newest)> done);

signals:
    // Deno's outcome, when it was fetched or checked; just before Finished.
    void RuntimeFinished(FetchedProgramOutcome outcome, const Message &text);
    // youtube-dl's outcome, at the end of the whole update.
    void Finished(FetchedProgramOutcome outcome, const Message &text);
    // A daily update failed, and the one before failed too.
    void FailedTwiceInARow(const Message &reason);

private:
    void Begin(ProgressSink &progress, bool daily);
    void YoutubeDlEnded(FetchedProgramOutcome outcome);
    void Ended();
    QString JsRuntimeChoice() const;

    // Progress of a daily update goes nowhere.
    class Unseen : public ProgressSink {
    public:
        int Maximum() const override { return maximum_; }
        void SetMaximum(int maximum) override { maximum_ = maximum; }
        int Position() const override { return position_; }
        void SetPosition(int position) override { position_ = position; }
        void ShowText(const QString &) override {}

    private:
        int maximum_ = 0;
        int position_ = 0;
    };

    SettingsStore &store_;
    Unseen unseen_;
    std::unique_ptr<YoutubeDlUpdate> update_;
    std::unique_ptr<DenoUpdate> deno_;
    bool awaitingRuntime_ = false;
    ProgressSink *progress_ = nullptr;
    bool daily_ = false;
    FetchedProgramOutcome youtubeDlOutcome_ = FetchedProgramOutcome::UpToDate;
    Message youtubeDlText_;
};
