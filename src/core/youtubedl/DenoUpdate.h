#pragma once

#include "core/net/ReleaseHost.h"
#include "core/text/LanguagePack.h"

#include <QObject>
#include <QString>

#include <memory>

class ProgressSink;
class QNetworkAccessManager;
class QNetworkReply;
class StreamTransfer;
enum class TransferOutcome;

// Brings Deno's latest release into our own folder, as youtube-dl's
// JavaScript runtime: asks the release page for the latest tag, and when it
// is newer than ours (or we have none) fetches the release's zip and its
// sum. The zip is checked against its sum, the program is taken out of it
// beside ours under a temporary name, made runnable and only then put in
// place; anything else leaves ours as it was. Deno signs nothing, so https
// and the sum are what vouch for it.
class DenoUpdate : public QObject {
    Q_OBJECT

public:
    explicit DenoUpdate(ProgressSink &progress, QObject *parent = nullptr);
    ~DenoUpdate() override;

    // releases: Deno's release page; versionInUse: ours ("2.9.6"), or empty.
    void Start(const QString &releases, const QString &versionInUse);
    void Stop();

    // The version (up to date, updated) or why it failed, for a person.
    const Message &Text() const { return text_; }

signals:
    void Finished(FetchedProgramOutcome outcome);

private:
    void LatestAnswered();
    void SumAnswered();
    void ArchiveFetched(TransferOutcome outcome);
    void End(FetchedProgramOutcome outcome, const Message &text);
    void DropWork();
    QNetworkReply *Get(const QString &address, bool followRedirects);

    ProgressSink &progress_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    std::unique_ptr<StreamTransfer> transfer_;
    QString releases_;
    QString versionInUse_;
    QString tag_;
    QByteArray sum_;
    QString partialArchive_;
    QString partialProgram_;
    Message text_;
    bool ended_ = false;
};
