#pragma once

#include "core/net/ReleaseHost.h"
#include "core/text/LanguagePack.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ProgressSink;
class QNetworkAccessManager;
class QNetworkReply;
class StreamTransfer;
struct StepOutcome;

// What every update of a program we fetch (yt-dlp, Deno) does the same way:
// asks the release host, https only, where its "latest" leads; fetches the
// release's files, small ones whole and the program through a transfer into
// a temporary name beside ours; and ends once, with the outcome and its
// text, removing whatever file of the try was not put in place.
class ProgramUpdate : public QObject {
    Q_OBJECT

public:
    ~ProgramUpdate() override;
    void Stop();

    // The version (up to date, updated) or why it failed, for a person.
    const Message &Text() const { return text_; }

signals:
    void Finished(FetchedProgramOutcome outcome);

protected:
    explicit ProgramUpdate(ProgressSink &progress, QObject *parent = nullptr);

    // Asks where "<releases>/latest" leads and hands over the addresses it
    // names (where it leads, then its own); a host that is not https ends the
    // update at once.
    void AskLatest(const QString &releases,
                   std::function<void(const QStringList &addresses, const QString &status)> told);
    // A small file of the release, whole (redirects followed): its first
    // limit bytes, or nothing when it did not come with status 200 (then status
    // says why).
    void FetchSmall(const QString &file, qint64 limit,
                    std::function<void(const QByteArray &bytes, const QString &status)> told);
    // A large file of the release through a transfer (its pauses short) into
    // a new temporary file in folder; fetched gets the outcome and the file.
    void FetchLarge(const QString &file, const QString &folder,
                    std::function<void(const StepOutcome &outcome, const QString &partial)> fetched);
    // Why the large file did not come: a file error as the transfer tells it,
    // else refused (%1 version, %2 the status) or notFetched (%1 version).
    Message LargeFileFailure(const StepOutcome &outcome, const LanguageText &refused, const LanguageText &notFetched,
                             const QString &version) const;
    // A temporary name beside ours, removed at the end unless Keep()s it.
    QString NewPartial(const QString &folder, const QString &name);
    void Keep(const QString &partial) { partials_.removeAll(partial); }
    // Makes the checked program runnable and puts it in place of ours in one
    // rename; false (and the update ended) when that cannot be done.
    bool PutInPlace(const QString &partial, const QString &target);

    void End(FetchedProgramOutcome outcome, const Message &text);
    const QString &Releases() const { return releases_; }
    bool Ended() const { return ended_; }

private:
    QNetworkReply *Get(const QString &address, bool followRedirects);
    void DropWork();

    ProgressSink &progress_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    std::unique_ptr<StreamTransfer> transfer_;
    QString releases_;
    QStringList partials_;
    Message text_;
    bool ended_ = false;
};
