/*
 * Fetches a newer yt-dlp and puts it in place of our own copy, as a chain of asynchronous steps.
 * Start asks for the latest release, LatestAnswered compares versions and requests the sums,
 * SumsAnswered starts the download, and ProgramFetched checks the file and renames it. reply_
 * holds the request in hand and partial_ the path of the unfinished file, so that DropWork can
 * clear both at any point. Each path finishes in End, which acts only once.
 */
#include "core/YoutubeDlUpdate.h"

#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/HttpRequest.h"
#include "core/YoutubeDlChoice.h"
#include "core/YoutubeDlRelease.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

const QString DefaultYoutubeDlReleases = QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases");

namespace {

// A sums file is a few kilobytes; anything far larger is not one.
constexpr qint64 SumsSizeLimit = 1024 * 1024;
// The longest pause between the program's tries, in seconds.
constexpr int UpdatePauseLimit = 10;

// Without an HTTP status no answer came from a server, so the network error is the only reason to
// show.
QString StatusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QStringLiteral("HTTP %1").arg(status.toInt()) : reply->errorString();
}

// Lowercase hexadecimal digits, or nothing when the file cannot be opened. An empty result cannot
// match, because SumsAnswered goes on only with a sum that is not empty.
QByteArray FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

YoutubeDlUpdate::YoutubeDlUpdate(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress) {}

YoutubeDlUpdate::~YoutubeDlUpdate()
{
    // Set first, so that a signal from the transfer while it is being destroyed finds
    // ProgramFetched closed. The transfer then goes before its file is removed.
    ended_ = true;
    transfer_.reset();
    DropWork();
}

// The request in hand goes, and the file of a try that did not end in place.
void YoutubeDlUpdate::DropWork()
{
    if (reply_) {
        // abort() emits finished at once, and without the disconnect it would call the answer
        // handler in the middle of the cleanup.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (!partial_.isEmpty()) {
        QFile::remove(partial_);
        partial_.clear();
    }
}

// Keeps the reply in reply_ until its handler takes it out. Only one request may be under way, as
// a second would overwrite the pointer to the first.
QNetworkReply *YoutubeDlUpdate::Get(const QString &address, bool followRedirects)
{
    QNetworkRequest request = MakeOriginRequest(QUrl(address));
    if (!followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_->get(request);
    return reply_;
}

void YoutubeDlUpdate::Start(const QString &releases, const QString &versionInUse)
{
    // One trailing slash is dropped, because each address built from this adds its own:
    // ".../releases/" and ".../releases" both lead to ".../releases/latest".
    releases_ = releases.endsWith(QLatin1Char('/')) ? releases.chopped(1) : releases;
    versionInUse_ = versionInUse;
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    // The redirect is not followed, since its Location header is the answer wanted here.
    connect(Get(releases_ + QStringLiteral("/latest"), false), &QNetworkReply::finished, this,
            &YoutubeDlUpdate::LatestAnswered);
}

void YoutubeDlUpdate::Stop()
{
    End(YoutubeDlUpdateOutcome::Failed, QStringLiteral("Stopped."));
}

// The latest release is named by where its page leads.
void YoutubeDlUpdate::LatestAnswered()
{
    // Emptying reply_ keeps End from aborting a reply that has already finished. Its deletion
    // waits for the event loop, so the reply can still be read through the rest of this handler.
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    // Location may be relative, so it is resolved against the address that was asked.
    const QString location = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))).toString();
    tag_ = TagFromLatestLocation(location);
    if (tag_.isEmpty())
        tag_ = TagFromLatestLocation(reply->url().toString());
    if (tag_.isEmpty()) {
        End(YoutubeDlUpdateOutcome::Failed,
            QStringLiteral("The release page %1 names no latest version (%2).").arg(releases_, StatusOf(reply)));
        return;
    }
    // The text handed to End depends on the outcome: the version in use here, the new tag after an
    // update, the reason after a failure.
    if (!IsOlderVersion(versionInUse_, tag_)) {
        End(YoutubeDlUpdateOutcome::UpToDate, versionInUse_);
        return;
    }
    connect(Get(QStringLiteral("%1/download/%2/SHA2-256SUMS").arg(releases_, tag_), true), &QNetworkReply::finished,
            this, &YoutubeDlUpdate::SumsAnswered);
}

void YoutubeDlUpdate::SumsAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    const bool fetched = reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // At most the first SumsSizeLimit bytes are searched, so an oversized answer costs no more
    // than that to parse. A failed fetch and a missing entry both leave the sum empty, and fetched
    // tells them apart in the message.
    sum_ = fetched ? SumForAsset(reply->read(SumsSizeLimit), YoutubeDlAssetName()) : QByteArray();
    if (!fetched || sum_.isEmpty()) {
        End(YoutubeDlUpdateOutcome::Failed,
            fetched ? QStringLiteral("The SHA-256 sums of yt-dlp %1 name no %2.").arg(tag_, YoutubeDlAssetName())
                    : QStringLiteral("The SHA-256 sums of yt-dlp %1 could not be fetched (%2).").arg(tag_, StatusOf(reply)));
        return;
    }
    // The download is written straight into this folder, so it must exist first. mkpath also
    // succeeds when it already does.
    if (!QDir().mkpath(OwnYoutubeDlFolder())) {
        End(YoutubeDlUpdateOutcome::Failed, QStringLiteral("The folder %1 cannot be created.")
                                                .arg(QDir::toNativeSeparators(OwnYoutubeDlFolder())));
        return;
    }
    // Beside ours, so that putting it in place is one rename on the same disk.
    partial_ = OwnYoutubeDlFolder() + QStringLiteral(".%1-%2.part")
                                          .arg(YoutubeDlAssetName())
                                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    transfer_ = std::make_unique<StreamTransfer>(progress_);
    // A busy host does not hold the update for long: its ten tries end
    // within about a minute, whatever Retry-After says.
    transfer_->SetLongestPause(UpdatePauseLimit);
    connect(transfer_.get(), &StreamTransfer::Finished, this,
            &YoutubeDlUpdate::ProgramFetched);
    transfer_->Start(QStringLiteral("%1/download/%2/%3").arg(releases_, tag_, YoutubeDlAssetName()), partial_);
}

void YoutubeDlUpdate::ProgramFetched(TransferOutcome outcome)
{
    if (ended_)
        return;
    if (outcome != TransferOutcome::Complete) {
        // A file error has its own text. Otherwise a status of 300 or more explains the failure,
        // while a transfer that broke off after a 200 is reported as a failed connection.
        const int status = transfer_->LastStatus();
        const QString why = outcome == TransferOutcome::FileError ? transfer_->FailureText()
            : status >= 300                                       ? QStringLiteral("HTTP %1").arg(status)
                                                                  : QStringLiteral("the connection failed");
        End(YoutubeDlUpdateOutcome::Failed, QStringLiteral("yt-dlp %1 could not be downloaded (%2).").arg(tag_, why));
        return;
    }
    // Checked before the file becomes executable or gets its final name, so a wrong download never
    // replaces the working program. End removes it through DropWork.
    if (FileSha256(partial_) != sum_) {
        End(YoutubeDlUpdateOutcome::Failed,
            QStringLiteral("The downloaded yt-dlp %1 does not match its SHA-256 sum.").arg(tag_));
        return;
    }
    // Read and run for everyone, write for the owner (octal 755). This comes before the rename,
    // because YoutubeDlToRun passes over a file that is not executable.
    QFile::setPermissions(partial_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
    if (const QString reason = ReplaceFileWith(partial_, OwnYoutubeDlProgram()); !reason.isEmpty()) {
        End(YoutubeDlUpdateOutcome::Failed, QStringLiteral("Cannot replace the file \"%1\": %2")
                                                .arg(QDir::toNativeSeparators(OwnYoutubeDlProgram()), reason));
        return;
    }
    // The file now bears its final name, so there is nothing left for DropWork to remove.
    partial_.clear();
    // Versions are read once per program path, so without this the replaced program's version
    // would still be reported.
    RememberYoutubeDlVersion(OwnYoutubeDlProgram(), tag_);
    End(YoutubeDlUpdateOutcome::Updated, tag_);
}

void YoutubeDlUpdate::End(YoutubeDlUpdateOutcome outcome, const QString &text)
{
    if (ended_)
        return;
    ended_ = true;
    if (transfer_) {
        // Disconnected first, so that stopping does not call back into ProgramFetched. The
        // transfer is stopped but not destroyed, as this may be running inside its own signal.
        transfer_->disconnect(this);
        transfer_->Stop();
    }
    DropWork();
    text_ = text;
    // Queued, so that listeners run after the current handler has returned and not in the middle
    // of it. If the update is destroyed first, the signal is not sent.
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
