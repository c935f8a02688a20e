/*
 * Runs one update at a time: first youtube-dl, then Deno where no other JavaScript runtime is
 * found. Begin starts it, YoutubeDlEnded keeps the first outcome and goes on to the runtime, and
 * Ended counts failures and reports. Running() covers all three stages, so a second start is
 * ignored until the chain is through. The times of the last tries and the failure count live in
 * the settings store and so outlast the program.
 */
#include "core/youtubedl/YoutubeDlKeeper.h"

#include "core/base/CheckStamp.h"
#include "core/settings/SettingsStore.h"
#include "core/youtubedl/DenoRelease.h"
#include "core/youtubedl/DenoUpdate.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"

#include <QDir>

YoutubeDlKeeper::YoutubeDlKeeper(SettingsStore &store, QObject *parent) : QObject(parent), store_(store)
{
}

// Defined here because the header only declares DenoUpdate, and unique_ptr needs the complete type
// to delete it.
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
    // Checked before the stamp is written, so that an update already under way does not use up the
    // day's try.
    if (Running())
        return;
    const QDateTime now = CheckClock()();
    if (store_.Exists(StoredNames::LastYoutubeDlUpdate)) {
        const QDateTime last = ParseCheckStamp(store_.ReadString(StoredNames::LastYoutubeDlUpdate));
        // A stamp that cannot be read does not hold the update back.
        if (last.isValid() && !MoreThanADayApart(last, now))
            return;
    }
    // A try counts for the day whatever comes of it.
    store_.WriteString(StoredNames::LastYoutubeDlUpdate, FormatCheckStamp(now));
    Begin(unseen_, true);
}

bool YoutubeDlKeeper::Mend(std::function<void(bool newest)> done)
{
    if (!Running()) {
        if (store_.Exists(StoredNames::LastYoutubeDlUpdateBegun)) {
            const QDateTime last = ParseCheckStamp(store_.ReadString(StoredNames::LastYoutubeDlUpdateBegun));
            // An unreadable stamp gives -1, and one from the future a negative number; neither
            // blocks. An update begun at 10:00 refuses a call at 10:59:59 (3599 seconds) and
            // allows one at 11:00.
            const qint64 since = last.isValid() ? last.secsTo(CheckClock()()) : -1;
            if (since >= 0 && since < 3600)
                return false;
        }
        Begin(unseen_, false);
    }
    // Connecting after Begin is in time, since the version is read back from the event loop and
    // the update starts only then. The handler needs its own connection to remove itself, or done
    // would be called again after later updates.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &YoutubeDlKeeper::Finished, this,
                    [once, done = std::move(done)](FetchedProgramOutcome outcome, const Message &) {
                        disconnect(*once);
                        done(outcome != FetchedProgramOutcome::Failed);
                    });
    return true;
}

void YoutubeDlKeeper::Begin(ProgressSink &progress, bool daily)
{
    if (Running())
        return;
    // Written for updates of every kind, so that one asked for by hand or the daily one also holds
    // Mend back for an hour.
    store_.WriteString(StoredNames::LastYoutubeDlUpdateBegun, FormatCheckStamp(CheckClock()()));
    // Kept for the Deno update, which starts later and reports to the same sink.
    progress_ = &progress;
    daily_ = daily;
    update_ = std::make_unique<YoutubeDlUpdate>(progress);
    connect(update_.get(), &YoutubeDlUpdate::Finished, this, &YoutubeDlKeeper::YoutubeDlEnded);
    // Compared with the version of the program in use, read once per run.
    ReadYoutubeDlVersion(YoutubeDlInUse(), update_.get(),
                         [this](const QString &version) { update_->Start(Releases(), version); });
}

// Then Deno, when youtube-dl has no other JavaScript runtime: fetched when
// there is none, kept current when it is ours.
void YoutubeDlKeeper::YoutubeDlEnded(FetchedProgramOutcome outcome)
{
    youtubeDlOutcome_ = outcome;
    youtubeDlText_ = update_->Text();
    // We are inside a signal of this object, so it must not be deleted before control returns to
    // the event loop. Its text was copied above for the same reason.
    update_.release()->deleteLater();
    // Keeps Running() true between the two updates, when neither pointer is set.
    awaitingRuntime_ = true;
    FindJsRuntime(JsRuntimeChoice(), this, [this](const JsRuntime &runtime) {
        awaitingRuntime_ = false;
        // A runtime that is not ours is left alone. The chain goes this far even when youtube-dl's
        // own update failed.
        if (!runtime.IsEmpty() && runtime.program != QDir::toNativeSeparators(OwnDenoProgram())) {
            Ended();
            return;
        }
        deno_ = std::make_unique<DenoUpdate>(*progress_);
        connect(deno_.get(), &DenoUpdate::Finished, this, [this](FetchedProgramOutcome outcome) {
            // This outcome and text are Deno's and go out by RuntimeFinished alone; Ended reports
            // the ones kept from youtube-dl.
            const Message text = deno_->Text();
            deno_.release()->deleteLater();
            emit RuntimeFinished(outcome, text);
            Ended();
        });
        deno_->Start(DenoReleases(), runtime.version);
    });
}

void YoutubeDlKeeper::Ended()
{
    // Only youtube-dl's failures are told after a daily update: a job that
    // needs the runtime offers to fetch it anyway.
    const bool failed = youtubeDlOutcome_ == FetchedProgramOutcome::Failed;
    const int before = store_.Exists(StoredNames::YoutubeDlUpdateFailures)
        ? store_.ReadInteger(StoredNames::YoutubeDlUpdateFailures)
        : 0;
    // Any success sets the count back to 0, but a failure counts only in a daily update.
    if (daily_ || !failed)
        store_.WriteInteger(StoredNames::YoutubeDlUpdateFailures, failed ? before + 1 : 0);
    emit Finished(youtubeDlOutcome_, youtubeDlText_);
    // Told at exactly the second failure: a third in a row makes the count 3 and stays quiet until
    // a success starts it over.
    if (daily_ && failed && before + 1 == 2)
        emit FailedTwiceInARow(youtubeDlText_);
}

QString YoutubeDlKeeper::DenoReleases() const
{
    const QString stored =
        store_.Exists(StoredNames::DenoReleases) ? store_.ReadString(StoredNames::DenoReleases).trimmed() : QString();
    return stored.isEmpty() ? DefaultDenoReleases : stored;
}

QString YoutubeDlKeeper::JsRuntimeChoice() const
{
    return store_.Exists(StoredNames::JsRuntime) ? store_.ReadString(StoredNames::JsRuntime).trimmed() : QString();
}
