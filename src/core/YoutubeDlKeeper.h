#pragma once

#include "core/ProgressSink.h"
#include "core/YoutubeDlUpdate.h"

#include <QObject>
#include <QString>

#include <memory>

class SettingsStore;

// Keeps our own yt-dlp current: on demand, and once a day with the daily
// update check. A daily update is quiet; only its second failure in a row
// is told.
class YoutubeDlKeeper : public QObject {
    Q_OBJECT

public:
    explicit YoutubeDlKeeper(SettingsStore &store, QObject *parent = nullptr);
    ~YoutubeDlKeeper() override;

    // The release page: the stored setting, else yt-dlp's own.
    QString Releases() const;
    bool Running() const { return update_ != nullptr; }

    // Updates now, its progress shown there (which must outlive the update).
    void UpdateNow(ProgressSink &progress);
    // Updates when the last daily try is more than a day old, or there was none.
    void UpdateIfDue();

signals:
    void Finished(YoutubeDlUpdateOutcome outcome, const Message &text);
    // A daily update failed, and the one before failed too.
    void FailedTwiceInARow(const Message &reason);

private:
    void Begin(ProgressSink &progress, bool daily);
    void Ended(YoutubeDlUpdateOutcome outcome, bool daily);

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
};
