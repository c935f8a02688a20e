#include "core/youtubedl/YoutubeDlUpdate.h"

#include "core/base/Files.h"
#include "core/base/OpenPgp.h"
#include "core/net/HttpRequest.h"
#include "core/net/ReleaseHost.h"
#include "core/net/StreamTransfer.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlRelease.h"
#include "core/youtubedl/YoutubeDlSigningKey.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

const QString DefaultYoutubeDlReleases = QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases");

namespace {

// A sums file is a few kilobytes, its signature far less; anything far
// larger is not one.
constexpr qint64 SumsSizeLimit = 1024 * 1024;
constexpr qint64 SignatureSizeLimit = 64 * 1024;

} // namespace

YoutubeDlUpdate::YoutubeDlUpdate(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress)
{
}

YoutubeDlUpdate::~YoutubeDlUpdate()
{
    ended_ = true;
    transfer_.reset();
    DropWork();
}

// The request in hand goes, and the file of a try that did not end in place.
void YoutubeDlUpdate::DropWork()
{
    if (reply_) {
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
    releases_ = releases.endsWith(QLatin1Char('/')) ? releases.chopped(1) : releases;
    versionInUse_ = versionInUse;
    if (!IsSafeReleaseHost(releases_)) {
        // Told from the event loop, as every outcome.
        End(FetchedProgramOutcome::Failed, {Texts::ReleaseHostNotHttps, {releases_}});
        return;
    }
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    connect(Get(releases_ + QStringLiteral("/latest"), false), &QNetworkReply::finished, this,
            &YoutubeDlUpdate::LatestAnswered);
}

void YoutubeDlUpdate::Stop()
{
    End(FetchedProgramOutcome::Failed, {Texts::UpdateStopped, {}});
}

// The latest release is named by where its page leads.
void YoutubeDlUpdate::LatestAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    const QString location = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))).toString();
    tag_ = TagFromLatestLocation(location);
    if (tag_.isEmpty())
        tag_ = TagFromLatestLocation(reply->url().toString());
    if (tag_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::NoLatestRelease, {releases_, StatusOf(reply)}});
        return;
    }
    if (!IsOlderVersion(versionInUse_, tag_)) {
        End(FetchedProgramOutcome::UpToDate, OutsideMessage(versionInUse_));
        return;
    }
    connect(Get(QStringLiteral("%1/download/%2/SHA2-256SUMS").arg(releases_, tag_), true), &QNetworkReply::finished,
            this, &YoutubeDlUpdate::SumsAnswered);
}

void YoutubeDlUpdate::SumsAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    if (!FetchedWhole(reply)) {
        End(FetchedProgramOutcome::Failed, {Texts::SumsNotFetched, {tag_, StatusOf(reply)}});
        return;
    }
    sums_ = reply->read(SumsSizeLimit);
    connect(Get(QStringLiteral("%1/download/%2/SHA2-256SUMS.sig").arg(releases_, tag_), true), &QNetworkReply::finished,
            this, &YoutubeDlUpdate::SignatureAnswered);
}

// The sums count only when yt-dlp's release key signed them; a missing
// signature is no signature.
void YoutubeDlUpdate::SignatureAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    const std::optional<OpenPgpKey> key = ReadOpenPgpKey(AcceptedYoutubeDlSigningKey());
    if (!FetchedWhole(reply) || !key
        || CheckDetachedSignature(sums_, reply->read(SignatureSizeLimit), *key) != SignatureCheck::Valid) {
        End(FetchedProgramOutcome::Failed, {Texts::UpdateNotSigned, {}});
        return;
    }
    sum_ = SumForAsset(sums_, YoutubeDlAssetName());
    if (sum_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::SumsNameNoProgram, {tag_, YoutubeDlAssetName()}});
        return;
    }
    if (!QDir().mkpath(OwnYoutubeDlFolder())) {
        End(FetchedProgramOutcome::Failed,
            {Texts::UpdateFolderNotMade, {QDir::toNativeSeparators(OwnYoutubeDlFolder())}});
        return;
    }
    // Beside ours, so that putting it in place is one rename on the same disk.
    partial_ = OwnYoutubeDlFolder()
        + QStringLiteral(".%1-%2.part")
              .arg(YoutubeDlAssetName())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    transfer_ = std::make_unique<StreamTransfer>(progress_);
    transfer_->SetLongestPause(UpdatePauseLimit);
    connect(transfer_.get(), &StreamTransfer::Finished, this, &YoutubeDlUpdate::ProgramFetched);
    transfer_->Start(QStringLiteral("%1/download/%2/%3").arg(releases_, tag_, YoutubeDlAssetName()), partial_);
}

void YoutubeDlUpdate::ProgramFetched(TransferOutcome outcome)
{
    if (ended_)
        return;
    if (outcome != TransferOutcome::Complete) {
        const int status = transfer_->LastStatus();
        const LanguageText *fileError = transfer_->FailureTemplate();
        End(FetchedProgramOutcome::Failed,
            outcome == TransferOutcome::FileError && fileError ? Message{*fileError, transfer_->FailureArguments()}
                : status >= 300 ? Message{Texts::ProgramRefused, {tag_, QString::number(status)}}
                                : Message{Texts::ProgramNotFetched, {tag_}});
        return;
    }
    if (FileSha256(partial_) != sum_) {
        End(FetchedProgramOutcome::Failed, {Texts::ProgramSumMismatch, {tag_}});
        return;
    }
    QFile::setPermissions(partial_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    if (const QString reason = ReplaceFileWith(partial_, OwnYoutubeDlProgram()); !reason.isEmpty()) {
        End(FetchedProgramOutcome::Failed,
            {Texts::CannotReplaceFile, {QDir::toNativeSeparators(OwnYoutubeDlProgram()), reason}});
        return;
    }
    partial_.clear();
    RememberYoutubeDlVersion(OwnYoutubeDlProgram(), tag_);
    End(FetchedProgramOutcome::Updated, OutsideMessage(tag_));
}

void YoutubeDlUpdate::End(FetchedProgramOutcome outcome, const Message &text)
{
    if (ended_)
        return;
    ended_ = true;
    if (transfer_) {
        transfer_->disconnect(this);
        transfer_->Stop();
    }
    DropWork();
    text_ = text;
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
