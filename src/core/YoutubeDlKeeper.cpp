/*
 * Runs at most one update at a time and keeps the record of the daily tries in the settings. Both
 * entrances lead to Begin, which creates the update, reads the version in use and then starts it.
 * Ended takes the result, frees the update, adjusts the failure count and tells the listeners.
 */
#include "core/YoutubeDlKeeper.h"

#include "core/SettingsStore.h"
#include "core/UpdateCheck.h"
#include "core/YoutubeDlChoice.h"

YoutubeDlKeeper::YoutubeDlKeeper(SettingsStore &store, QObject *parent) : QObject(parent), store_(store) {}

YoutubeDlKeeper::~YoutubeDlKeeper() = default;

QString YoutubeDlKeeper::Releases() const
{
    const QString stored = store_.Exists(StoredNames::YoutubeDlReleases)
        ? store_.ReadString(StoredNames::YoutubeDlReleases).trimmed()
        : QString();
    return stored.isEmpty() ? DefaultYoutubeDlReleases : stored;
}

void YoutubeDlKeeper::UpdateNow(ProgressSink &progress)
{
    Begin(progress, false);
}

void YoutubeDlKeeper::UpdateIfDue()
{
    // Asked before the stamp is written, since Begin would refuse anyway and the day's try would
    // be used up for nothing.
    if (Running())
        return;
    const QDateTime now = UpdateCheckTimings().now();
    if (store_.Exists(StoredNames::LastYoutubeDlUpdate)) {
        const QDateTime last = ParseCheckStamp(store_.ReadString(StoredNames::LastYoutubeDlUpdate));
        if (last.isValid() && !MoreThanADayApart(last, now))
            return;
    }
    // A try counts for the day whatever comes of it.
    store_.WriteString(StoredNames::LastYoutubeDlUpdate, FormatCheckStamp(now));
    Begin(unseen_, true);
}

void YoutubeDlKeeper::Begin(ProgressSink &progress, bool daily)
{
    if (Running())
        return;
    // Created before the version is known, so Running() holds during that wait too, and the
    // version callback is tied to the update's life.
    update_ = std::make_unique<YoutubeDlUpdate>(progress);
    connect(update_.get(), &YoutubeDlUpdate::Finished, this,
            [this, daily](YoutubeDlUpdateOutcome outcome) { Ended(outcome, daily); });
    // Compared with the version of the program in use, read once per run.
    ReadYoutubeDlVersion(YoutubeDlInUse(), update_.get(),
                         [this](const QString &version) { update_->Start(Releases(), version); });
}

void YoutubeDlKeeper::Ended(YoutubeDlUpdateOutcome outcome, bool daily)
{
    const Message text = update_->Text();
    // This runs inside the update's own signal, so it may only be deleted later. Releasing it
    // first makes Running() false before the listeners are called.
    update_.release()->deleteLater();
    const bool failed = outcome == YoutubeDlUpdateOutcome::Failed;
    const int before = store_.Exists(StoredNames::YoutubeDlUpdateFailures)
        ? store_.ReadInteger(StoredNames::YoutubeDlUpdateFailures)
        : 0;
    // A failure on demand leaves the count alone, while a success of either kind clears it. Daily
    // failures count 1, 2, 3, and only the step to 2 is announced.
    if (daily || !failed)
        store_.WriteInteger(StoredNames::YoutubeDlUpdateFailures, failed ? before + 1 : 0);
    emit Finished(outcome, text);
    if (daily && failed && before + 1 == 2)
        emit FailedTwiceInARow(text);
}
