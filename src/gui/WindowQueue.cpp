/*
 * Turns the links a person enters, and the new videos of followed playlists, into rows of a
 * download queue, and tells how the queue ended. Take sorts the text: a lone playlist link is
 * looked up and asked about, other links become rows, and a single video with an empty queue is
 * left to the caller. Followed playlists are checked one after another by a lookup of their own,
 * and each ended or removed row is reported back to their record. Answers arrive through signals,
 * so stoppedLookup_ and toCheck_ carry the state between calls.
 */
#include "gui/WindowQueue.h"

#include "core/base/Paths.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DownloadJob.h"
#include "core/job/DownloadQueue.h"
#include "core/job/LinkList.h"
#include "core/job/PlaylistLookup.h"
#include "core/job/QueueFile.h"
#include "core/job/VideoLink.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "gui/DesktopStatus.h"
#include "gui/MessageBox.h"
#include "gui/QueueList.h"
#include "gui/WindowJobView.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// A summary names at most this many failed videos.
constexpr qsizetype FailuresTold = 20;

// With 25 failures this gives 21 lines: the first 20 and an ellipsis. With 20 or fewer there is no
// ellipsis.
QString FailureLines(const QStringList &failures)
{
    QStringList lines = failures.mid(0, FailuresTold);
    if (failures.size() > FailuresTold)
        lines << QStringLiteral("\u2026");
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// The queue is built with ownFile_'s path, so ownFile_ must be declared before queue_ in the
// class: members are built in the order of their declaration, not of this list.
WindowQueue::WindowQueue(QWidget *window, Ui::MainWindow *ui, WindowJobView &view, const Translator &translator,
                         DesktopStatus &desktop, const QString &queueFolder)
    : QObject(window), window_(window), ui_(ui), view_(view), translator_(translator), desktop_(desktop),
      queueFolder_(queueFolder), ownFile_(std::make_unique<OwnQueueFile>(queueFolder)),
      queue_(std::make_unique<DownloadQueue>(view, view, translator, ownFile_->Path())),
      lookup_(std::make_unique<PlaylistLookup>())
{
    list_ = new QueueList(*queue_, translator_, window);
    list_->hide();
    connect(queue_.get(), &DownloadQueue::RowsChanged, this, &WindowQueue::RowsChanged);
    connect(queue_.get(), &DownloadQueue::RowChanged, list_, &QueueList::ShowRow);
    connect(queue_.get(), &DownloadQueue::Finished, this, &WindowQueue::QueueFinished);
    connect(queue_.get(), &DownloadQueue::NotKept, this, [this](const Message &why) {
        ShowMessageBox(translator_.Text(why), QCoreApplication::applicationName(), MessageIcon::Warning);
    });
    connect(queue_.get(), &DownloadQueue::RowEnded, this, &WindowQueue::FollowedRowEnded);
    // Rows the person takes out are the person's choice.
    connect(list_, &QueueList::RemoveWanted, this, [this](qsizetype row) {
        // Copied before the removal, as the row number no longer leads to this entry afterwards.
        // It is reported only if the queue did remove it.
        const QueueEntry entry = queue_->Entries().value(row);
        if (queue_->Remove(row))
            FollowedRowsTakenOut({entry});
    });
    connect(list_, &QueueList::ClearWanted, this, [this] {
        // Gathered before Clear, which would leave nothing to read them from. The row in hand is
        // left out here: its end is reported through RowEnded.
        QList<QueueEntry> waiting;
        for (qsizetype row = 0; row < queue_->Entries().size(); ++row) {
            if (queue_->Entries()[row].state == QueueState::Waiting && !queue_->InHand(row))
                waiting << queue_->Entries()[row];
        }
        queue_->Clear(true);
        FollowedRowsTakenOut(waiting);
    });
    // From the event loop: the job that saved it is still ending.
    view_.AfterEachSavedVideo([this] { QTimer::singleShot(0, this, [this] { TellFileTroubles(); }); });
}

// The queue's job first: it ends while the window is whole.
WindowQueue::~WindowQueue()
{
    queue_.reset();
}

// The lookup of followed playlists does not count: it runs in the background and takes neither the
// buttons nor the progress label.
bool WindowQueue::Busy() const
{
    return queue_->Running() || lookup_->Running();
}

// True means the text is dealt with here; false leaves it to the caller's single job. While a
// playlist is being read, further text is ignored and still answered with true, so that no second
// question or job starts beside it.
bool WindowQueue::Take(const QString &text)
{
    if (lookup_->Running())
        return true;
    QList<WatchLink> links = LinksIn(text);
    // The link must be the whole text. A video link that carries a playlist id, pasted with a
    // second link, is not asked about but taken as its video.
    if (links.size() == 1 && WordsIn(text).size() == 1 && !links[0].playlistId.isEmpty()) {
        LookUpPlaylist(links[0]);
        return true;
    }
    // A playlist's page names no video: among other links it is asked about alone.
    const qsizetype pages =
        links.size() > 1 ? links.removeIf([](const WatchLink &link) { return link.playlistPage; }) : 0;
    // Of three links with one playlist page, the page is reported and the other two go on. If all
    // were pages, links is now empty, and the true below keeps the caller from starting a job or
    // the queue from resuming.
    if (pages > 0)
        ShowMessageBox(FilledText(translator_.Text(Texts::PlaylistPagesLeftOut), {QString::number(pages)}),
                       QCoreApplication::applicationName(), MessageIcon::Warning);
    if (links.isEmpty()) {
        // Nothing new: a paused queue goes on, else the box is the single job's.
        if (pages > 0)
            return true;
        if (!queue_->Paused())
            return false;
        queue_->Resume();
        return true;
    }
    // One video with no rows is the caller's single job. As soon as the queue holds a row, even an
    // ended one, the video joins it as another row.
    if (links.size() == 1 && queue_->Entries().isEmpty())
        return false;
    AddLinks(AddressesOf(links));
    return true;
}

// Copies the window's controls as they stand now, so changing them later does not alter rows
// already made.
QueueEntry WindowQueue::EntryFor(const QString &link, const QString &title, bool whole) const
{
    QueueEntry entry;
    entry.link = link;
    entry.title = title;
    entry.profileIndex = ui_->ComboBox1->currentIndex();
    entry.volumeIndex = ui_->ComboBox2->currentIndex();
    entry.folder = ui_->edOutputDir->text();
    entry.oneFilePerChapter = ui_->cbxOneFilePerChapter->isChecked();
    // A part names a time of one video: a playlist's rows are saved whole.
    if (!whole) {
        entry.partFrom = ui_->edFrom->text().trimmed();
        entry.partTo = ui_->edTo->text().trimmed();
    }
    return entry;
}

// The titles may be fewer than the links: value() gives an empty title past the end, which is how
// TakeOneVideo can pass a link alone.
void WindowQueue::AddLinks(const QStringList &links, const QStringList &titles, bool whole)
{
    QList<QueueEntry> entries;
    for (qsizetype i = 0; i < links.size(); ++i)
        entries << EntryFor(links[i], titles.value(i), whole);
    // The box is free for the next links; the rows show these.
    ui_->edURL->clear();
    Enqueue(entries);
}

void WindowQueue::Enqueue(const QList<QueueEntry> &entries)
{
    const qsizetype leftOut = queue_->Add(entries);
    if (leftOut > 0)
        ShowMessageBox(FilledText(translator_.Text(Texts::QueueFull),
                                  {QString::number(leftOut), QString::number(QueueEntryLimit)}),
                       QCoreApplication::applicationName(), MessageIcon::Warning);
}

void WindowQueue::LookUpPlaylist(const WatchLink &link)
{
    // Only an idle window lends its buttons and label to the lookup. With a queue running they
    // belong to its job, and the lookup shows no more than the busy cursor.
    const bool idle = !queue_->Running();
    if (idle) {
        view_.SetDownloadEnabled(false);
        view_.SetStopEnabled(true);
        view_.ShowProgressLabel();
        view_.Progress().ShowText(translator_.Text(Texts::ReadingPlaylist));
    }
    // Qt stacks override cursors, so this one needs exactly one restore, which the handler below
    // does first.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The lookup object is used again for each playlist. Without this the handler of the previous
    // one would also run, with its old link, and restore the cursor a second time.
    lookup_->disconnect(this);
    connect(lookup_.get(), &PlaylistLookup::Finished, this,
            [this, link, idle](const Message &failure, const PlaylistDescription &playlist) {
                QApplication::restoreOverrideCursor();
                // Asked again at the end, because a queue may have started during the lookup; its
                // job then owns the buttons and the label.
                if (idle && !queue_->Running()) {
                    view_.HideProgressLabel();
                    view_.SetStopEnabled(false);
                    view_.SetDownloadEnabled(true);
                }
                PlaylistAnswered(link, failure, playlist);
            });
    lookup_->Start(link.address, view_.CookiesBrowser());
}

// Decides what becomes of a lookup's result. A stopped lookup queues nothing, even if entries came
// with it, and the flag is cleared here for the next one. Otherwise the videos not yet saved are
// counted, the person is asked, and the choice is carried out.
void WindowQueue::PlaylistAnswered(const WatchLink &link, const Message &failure, const PlaylistDescription &playlist)
{
    const QString caption = QCoreApplication::applicationName();
    // Only a playlist's page has its trouble told. A video's link has the video to fall back on,
    // so it goes on without a word.
    if (link.playlistPage) {
        if (!failure.IsEmpty())
            ShowMessageBox(FilledText(translator_.Text(Texts::PlaylistUnreadable), {translator_.Text(failure)}),
                           caption, MessageIcon::Warning);
        else if (playlist.entries.isEmpty() && !stoppedLookup_)
            ShowMessageBox(translator_.Text(Texts::PlaylistEmpty), caption, MessageIcon::Warning);
    }
    if (stoppedLookup_ || playlist.entries.isEmpty()) {
        // A video's own link still names its video, whatever its playlist gave.
        if (!stoppedLookup_ && !link.playlistPage)
            TakeOneVideo(link);
        stoppedLookup_ = false;
        return;
    }
    // What was saved in this folder as this kind of file before is offered
    // to be left out.
    const QSet<QString> saved = view_.Saved().In(ui_->edOutputDir->text(), view_.Profile().extension);
    TellFileTroubles();
    QList<PlaylistEntry> fresh;
    for (const PlaylistEntry &entry : playlist.entries) {
        // Compared by video id, not by address, since one video can be linked in several ways.
        if (!saved.contains(ClassifyLink(entry.link).videoId))
            fresh << entry;
    }
    // Of 30 entries with 12 saved, fresh holds 18 and already is 12.
    const qsizetype already = playlist.entries.size() - fresh.size();
    bool follow = false;
    const PlaylistChoice choice = AskAboutPlaylist(link, playlist, already, follow);
    // A ticked box counts with every answer but Cancel, also when only this one video is taken.
    if (follow && choice != PlaylistChoice::Nothing)
        Follow(link, playlist);
    if (choice == PlaylistChoice::ThisVideo) {
        TakeOneVideo(link);
        return;
    }
    if (choice == PlaylistChoice::Nothing)
        return;
    const QList<PlaylistEntry> &taken = choice == PlaylistChoice::NewVideos ? fresh : playlist.entries;
    // Reached when only new videos were wanted and there are none, since an empty playlist has
    // returned above.
    if (taken.isEmpty()) {
        ShowMessageBox(translator_.Text(Texts::PlaylistAllSaved), caption, MessageIcon::Information);
        return;
    }
    QStringList links, titles;
    for (const PlaylistEntry &entry : taken) {
        links << entry.link;
        titles << entry.title;
    }
    AddLinks(links, titles, true);
}

// Builds the answers and the choices in step, so that the index of the button pressed is the index
// of its meaning; an answer added to one list must be added to the other at the same place. With
// saved videos the new ones are the default: index 1 for a video's link, where "this video" comes
// first, and 0 for a playlist's page. An index outside the list counts as Cancel.
WindowQueue::PlaylistChoice WindowQueue::AskAboutPlaylist(const WatchLink &link, const PlaylistDescription &playlist,
                                                          qsizetype alreadySaved, bool &follow)
{
    const QString count = QString::number(playlist.entries.size());
    QString question =
        FilledText(translator_.Text(link.playlistPage ? Texts::PlaylistHolds : Texts::PlaylistQuestion), {count});
    if (alreadySaved > 0)
        question += QLatin1Char(' ')
            + FilledText(translator_.Text(Texts::PlaylistAlreadySaved), {QString::number(alreadySaved)});
    if (playlist.unavailable > 0)
        question += QLatin1Char(' ')
            + FilledText(translator_.Text(Texts::PlaylistUnavailable), {QString::number(playlist.unavailable)});
    QStringList answers;
    QList<PlaylistChoice> choices;
    if (!link.playlistPage) {
        answers << translator_.Text(Texts::ThisVideo);
        choices << PlaylistChoice::ThisVideo;
    }
    if (alreadySaved > 0) {
        answers << translator_.Text(Texts::OnlyNewVideos) << translator_.Text(Texts::AllVideos);
        choices << PlaylistChoice::NewVideos << PlaylistChoice::AllVideos;
    } else {
        answers << translator_.Text(Texts::WholePlaylist);
        choices << PlaylistChoice::AllVideos;
    }
    answers << translator_.Text(Texts::Cancel);
    choices << PlaylistChoice::Nothing;
    const int defaultAnswer = alreadySaved > 0 ? int(choices.indexOf(PlaylistChoice::NewVideos)) : 0;
    const QString followBox = link.playlistId.isEmpty() ? QString() : translator_.Text(Texts::FollowPlaylist);
    return choices.value(
        AskQuestion(question, QCoreApplication::applicationName(), answers, defaultAnswer, followBox, &follow),
        PlaylistChoice::Nothing);
}

// Its videos of now are known; the ones that come later will be queued.
void WindowQueue::Follow(const WatchLink &link, const PlaylistDescription &playlist)
{
    FollowedPlaylist followed;
    // The id and the folder together name the record in the later calls of Find, Know and Failed.
    followed.id = link.playlistId;
    followed.title = playlist.title;
    followed.folder = ui_->edOutputDir->text();
    followed.profileIndex = ui_->ComboBox1->currentIndex();
    followed.volumeIndex = ui_->ComboBox2->currentIndex();
    followed.known = VideoIdsOf(playlist);
    const QString failure = followed_.Follow(followed);
    TellFileTroubles();
    if (!failure.isEmpty())
        ShowMessageBox(FilledText(translator_.Text(Texts::NotFollowed), {failure}), QCoreApplication::applicationName(),
                       MessageIcon::Warning);
}

// Starts a round over all followed playlists unless one is under way. Both tests are needed:
// during the last playlist's lookup toCheck_ is already empty, and only the running lookup shows
// that the round goes on.
void WindowQueue::CheckFollowedPlaylists()
{
    if (!toCheck_.isEmpty() || (followedLookup_ && followedLookup_->Running()))
        return;
    toCheck_ = followed_.List();
    TellFileTroubles();
    LookAtNextFollowed();
}

// Looks at one playlist and returns. FollowedLookedAt calls it again when the answer is in, so the
// round moves on by signals until toCheck_ is empty, without two lookups at a time.
void WindowQueue::LookAtNextFollowed()
{
    if (toCheck_.isEmpty())
        return;
    const FollowedPlaylist followed = toCheck_.takeFirst();
    followedLookup_ = std::make_unique<PlaylistLookup>();
    connect(followedLookup_.get(), &PlaylistLookup::Finished, this,
            [this, followed](const Message &failure, const PlaylistDescription &listing) {
                FollowedLookedAt(followed, failure, listing);
            });
    followedLookup_->Start(followed.Address(), view_.CookiesBrowser());
}

void WindowQueue::FollowedLookedAt(const FollowedPlaylist &followed, const Message &failure,
                                   const PlaylistDescription &listing)
{
    // This runs inside the lookup's own signal, so deleting it here would destroy the sender while
    // it is still emitting. Releasing it also empties the pointer, so that the next lookup can
    // take its place without deleting this one.
    followedLookup_.release()->deleteLater();
    // A playlist that cannot be read now is looked at again next time; one
    // no longer followed is left as it is now.
    const std::optional<FollowedPlaylist> now =
        failure.IsEmpty() && !listing.entries.isEmpty() ? followed_.Find(followed.id, followed.folder) : std::nullopt;
    if (now) {
        const QString extension = ProfileAt(now->profileIndex).extension;
        // The kind of file comes from the record, as it was when the playlist was followed, not
        // from the window's present choice.
        const QSet<QString> saved = view_.Saved().In(now->folder, extension);
        // Saved meanwhile in its folder: done with. Still in this queue: not queued twice.
        QSet<QString> savedMeanwhile;
        for (const QString &id : VideoIdsOf(listing)) {
            if (saved.contains(id))
                savedMeanwhile.insert(id);
        }
        // Leaves only what the record lacks. If the playlist lists A, B and C, with A and B saved
        // and A known, only B is added.
        savedMeanwhile.subtract(QSet<QString>(now->known.cbegin(), now->known.cend()));
        followed_.Know(now->id, now->folder, savedMeanwhile.values());
        QSet<QString> leftOut = saved;
        for (const QueueEntry &entry : queue_->Entries()) {
            // Only rows that have not ended hold a video back, and only those for the same folder;
            // the kind of file is not compared. A failed row does not, which lets a later check
            // queue its video again.
            if (entry.state != QueueState::Saved && entry.state != QueueState::Failed
                && entry.state != QueueState::Stopped && SameFilePath(entry.folder, now->folder))
                leftOut.insert(ClassifyLink(entry.link).videoId);
        }
        const QList<PlaylistEntry> fresh = NewVideosOf(*now, listing, leftOut);
        if (!fresh.isEmpty()) {
            QList<QueueEntry> entries;
            for (const PlaylistEntry &entry : fresh) {
                QueueEntry queued;
                queued.link = entry.link;
                queued.title = entry.title;
                // Profile, volume and folder are those of the record, whatever the window shows
                // now. The part times are not set, as these videos are saved whole.
                queued.profileIndex = now->profileIndex;
                queued.volumeIndex = now->volumeIndex;
                queued.folder = now->folder;
                // Marks the row as the playlist's own. FollowedRowEnded and FollowedRowsTakenOut
                // pass over rows without this mark.
                queued.followedList = now->id;
                entries << queued;
            }
            // Kept for the summary when the queue finishes; an untitled playlist is named by its
            // id.
            followedQueued_ << (now->title.isEmpty() ? now->id : now->title);
            Enqueue(entries);
        }
    }
    TellFileTroubles();
    // Called whatever came of this playlist, so that one that cannot be read does not end the
    // round.
    LookAtNextFollowed();
}

// A video of a followed playlist is done with once saved, or once the
// person stopped it; a failed one is queued again by the next checks, until
// it has failed at the last of them.
void WindowQueue::FollowedRowEnded(const QueueEntry &entry)
{
    if (entry.followedList.isEmpty())
        return;
    const QString videoId = ClassifyLink(entry.link).videoId;
    if (entry.state == QueueState::Failed) {
        // Equality, so that the video is named once, at the failure that reaches the limit, and
        // not at the earlier ones.
        if (followed_.Failed(entry.followedList, entry.folder, videoId) == FollowedTriesPerVideo)
            followedGivenUp_ << (entry.title.isEmpty() ? entry.link : entry.title);
    } else {
        followed_.Know(entry.followedList, entry.folder, {videoId});
    }
    // From the event loop: the queue is still ending the row's job.
    QTimer::singleShot(0, this, [this] { TellFileTroubles(); });
}

// Notes the videos as known, or the next check would queue again what the person has just removed.
// Rows that belong to no followed playlist are skipped.
void WindowQueue::FollowedRowsTakenOut(const QList<QueueEntry> &entries)
{
    for (const QueueEntry &entry : entries) {
        if (!entry.followedList.isEmpty())
            followed_.Know(entry.followedList, entry.folder, {ClassifyLink(entry.link).videoId});
    }
    TellFileTroubles();
}

// The records of followed playlists and saved videos are asked at each call, so a caller passes
// only troubles from elsewhere, such as those of the left queue files. A trouble with a reason in
// unreadable is told as a file that could not be read, any other as one set aside.
void WindowQueue::TellFileTroubles(const QList<OwnJsonTrouble> &troubles)
{
    const QString caption = QCoreApplication::applicationName();
    for (const OwnJsonTrouble &trouble : troubles + followed_.TakeTroubles() + view_.Saved().TakeTroubles()) {
        const QString path = QDir::toNativeSeparators(trouble.path);
        if (!trouble.unreadable.isEmpty())
            ShowMessageBox(FilledText(translator_.Text(Texts::OwnFileUnreadable), {path, trouble.unreadable}), caption,
                           MessageIcon::Warning);
        else
            ShowMessageBox(FilledText(translator_.Text(Texts::OwnFileSetAside),
                                      {path, QDir::toNativeSeparators(trouble.setAside)}),
                           caption, MessageIcon::Warning);
    }
}

// With rows in the queue the video joins them; with none it goes to the single job's handler, and
// without a handler nothing happens.
void WindowQueue::TakeOneVideo(const WatchLink &link)
{
    if (!queue_->Entries().isEmpty())
        AddLinks({link.address});
    else if (startSingle_)
        startSingle_(link);
}

// Returns false if neither the queue nor a playlist lookup runs, so the caller knows that nothing
// was stopped here.
bool WindowQueue::Stop()
{
    // A video of the queue comes first; a playlist read meanwhile goes on.
    if (lookup_->Running() && !queue_->Running()) {
        // Set before the call, so that PlaylistAnswered finds it even if the lookup finishes
        // inside Stop.
        stoppedLookup_ = true;
        lookup_->Stop();
        return true;
    }
    if (!queue_->Running())
        return false;
    // With nothing waiting, stopping the video in hand is all there is to stop, and the question
    // would be pointless.
    if (WaitingCount(queue_->Entries()) == 0) {
        queue_->Stop(false);
        return true;
    }
    // Held until the answer, so that nothing new starts meanwhile.
    queue_->Stop(true);
    const int answer = AskQuestion(translator_.Text(Texts::StopWholeQueue), QCoreApplication::applicationName(),
                                   {translator_.Text(Texts::Yes), translator_.Text(Texts::No)});
    // The answers count from 0, so 1 is "No" and the waiting rows go on. After "Yes" the queue
    // stays held, and a later Take without links resumes it if it is paused.
    if (answer == 1)
        queue_->Resume();
    return true;
}

// The flag makes an answer that still arrives queue nothing.
void WindowQueue::WindowClosed()
{
    if (lookup_->Running()) {
        stoppedLookup_ = true;
        lookup_->Stop();
    }
    queue_->WindowClosed();
}

// Puts the summary together and tells it, after the completion sound if there is one to play. The
// lists of followed playlists are emptied as they are read, so the next summary names only what
// came after this one.
void WindowQueue::QueueFinished(int saved, int total, const QStringList &failures, JobMessageKind kind,
                                int secondsWaited)
{
    QString summary =
        FilledText(translator_.Text(Texts::QueueSummary), {QString::number(saved), QString::number(total)});
    if (secondsWaited > 0)
        summary += u' ' + FilledText(translator_.Text(Texts::QueueWaited), {QString::number(secondsWaited)});
    if (!followedQueued_.isEmpty())
        summary += QLatin1Char('\n')
            + FilledText(translator_.Text(Texts::FollowedQueued),
                         {std::exchange(followedQueued_, {}).join(QStringLiteral(", "))});
    if (!followedGivenUp_.isEmpty())
        summary += QLatin1Char('\n')
            + FilledText(translator_.Text(Texts::FollowedGivenUp),
                         {QString::number(FollowedTriesPerVideo),
                          std::exchange(followedGivenUp_, {}).join(QStringLiteral(", "))});
    // The last saved row in the list's order decides: with rows saved in /a and then /b, it is /b.
    // It stays empty if nothing was saved.
    QString folder;
    for (const QueueEntry &entry : queue_->Entries()) {
        if (entry.state == QueueState::Saved)
            folder = QFileInfo(entry.result).absolutePath();
    }
    const QString failed = FailureLines(failures);
    const QString sound = CompletionSoundPath();
    // The texts are captured by value, because the sound may end after this function has returned.
    // If the sound is off or its file is missing, the summary is told at once.
    if (view_.PlaySoundWhenDone() && QFileInfo::exists(sound))
        view_.PlaySound(sound, [this, summary, failed, folder, kind] { TellSummary(summary, failed, folder, kind); });
    else
        TellSummary(summary, failed, folder, kind);
}

void WindowQueue::TellSummary(const QString &summary, const QString &failures, const QString &folder,
                              JobMessageKind kind)
{
    const QString text = failures.isEmpty() ? summary : summary + QStringLiteral("\n\n") + failures;
    if (kind != JobMessageKind::Warning) {
        // The window's own box, which offers the update and tells the desktop.
        view_.ShowMessage(text, kind);
    } else {
        // A person already looking at the window needs no desktop notice; the box below is shown
        // either way.
        if (!window_->isActiveWindow())
            desktop_.Notify(summary, failures, folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder),
                            translator_.Text(Texts::OpenFolder));
        // The kind is Warning here even for a run without failures, so the icon goes by the
        // failures instead.
        ShowMessageBox(text, QCoreApplication::applicationName(),
                       failures.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
    }
    // What was told is done with; links added meanwhile stay.
    queue_->Clear(false);
}

void WindowQueue::RowsChanged()
{
    list_->ShowRows();
    const bool shown = !queue_->Entries().isEmpty();
    // The list is redrawn at every change, but ListShown is sent only when the queue turns from
    // empty to filled or back. A fourth row added to three sends nothing.
    if (shown == listShown_)
        return;
    listShown_ = shown;
    list_->setVisible(shown);
    emit ListShown(shown);
}

// Offers the waiting rows that earlier queue files still hold. Troubles with those files are told
// first, whether or not there are rows to offer. Rows that are discarded are noted as known to
// their followed playlists, so that the next check does not bring them back.
void WindowQueue::OfferKeptQueue()
{
    LeftQueues kept(queueFolder_, ownFile_->Path());
    const QString caption = QCoreApplication::applicationName();
    for (const QString &setAside : kept.SetAside())
        ShowMessageBox(FilledText(translator_.Text(Texts::QueueSetAside), {QDir::toNativeSeparators(setAside)}),
                       caption, MessageIcon::Warning);
    TellFileTroubles(kept.Unreadable());
    QList<QueueEntry> waiting;
    for (const QueueEntry &entry : kept.Entries()) {
        if (entry.state == QueueState::Waiting)
            waiting << entry;
    }
    // Rows already in hand: the left ones stay for the next start.
    if (!queue_->Entries().isEmpty())
        return;
    // Files with no waiting row have nothing to offer, so they go without a question.
    if (waiting.isEmpty()) {
        kept.RemoveFiles();
        return;
    }
    const QString question = waiting.size() == 1
        ? translator_.Text(Texts::QueueLeftOne)
        : FilledText(translator_.Text(Texts::QueueLeft), {QString::number(waiting.size())});
    // Ours hold them before theirs go: a crash in between never loses a row.
    if (AskQuestion(question, caption, {translator_.Text(Texts::Continue), translator_.Text(Texts::Discard)}) == 0)
        Enqueue(waiting);
    else
        FollowedRowsTakenOut(waiting);
    kept.RemoveFiles();
}
