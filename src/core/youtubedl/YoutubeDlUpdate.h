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

// Brings yt-dlp's latest release into our own folder: asks the release page
// which tag is the latest, and when it is newer than the version in use,
// fetches the release's SHA-256 sums and program. The program is written
// beside ours under a temporary name, compared with its sum, made runnable
// and only then put in place; anything else leaves the previous program as
// it was. The sums count only with a valid signature of yt-dlp's release key.
// Nothing fetched is run before its sum matched.
class YoutubeDlUpdate : public QObject {
    Q_OBJECT

public:
    explicit YoutubeDlUpdate(ProgressSink &progress, QObject *parent = nullptr);
    ~YoutubeDlUpdate() override;

    // releases: the release page ("https://github.com/yt-dlp/yt-dlp/releases"),
    // whose "latest" leads to "tag/<tag>" and whose files are under
    // "download/<tag>/". versionInUse: the version of the youtube-dl in use.
    void Start(const QString &releases, const QString &versionInUse);
    void Stop();

    // The tag (up to date, updated) or why it failed, for a person.
    const Message &Text() const { return text_; }

signals:
    void Finished(FetchedProgramOutcome outcome);

private:
    void LatestAnswered();
    void SumsAnswered();
    void SignatureAnswered();
    void ProgramFetched(TransferOutcome outcome);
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
    QByteArray sums_;
    QByteArray sum_;
    QString partial_;
    Message text_;
    bool ended_ = false;
};

// The release page of yt-dlp, where the program looks unless the setting
// names another.
extern const QString DefaultYoutubeDlReleases;
