#include "core/youtubedl/DenoUpdate.h"

#include "core/base/Files.h"
#include "core/base/ProgramVersion.h"
#include "core/base/ZipEntry.h"
#include "core/net/HttpRequest.h"
#include "core/net/ReleaseHost.h"
#include "core/net/StreamTransfer.h"
#include "core/youtubedl/DenoRelease.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlUpdate.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// A sums file is a line; Deno itself is about 100 MB, far below this.
constexpr qint64 SumFileSizeLimit = 64 * 1024;
constexpr qint64 LargestProgram = 1024LL * 1024 * 1024;

// A name beside ours for a file of this try.
QString PartialPath(const QString &what)
{
    return OwnDenoFolder()
        + QStringLiteral(".%1-%2.part").arg(what).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The program out of the archive; both files are closed again, so that
// Windows lets them be removed or renamed.
bool Unpack(const QString &archivePath, const QString &programPath)
{
    QFile archive(archivePath);
    QFile program(programPath);
    return archive.open(QIODevice::ReadOnly) && program.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        && ExtractZipEntry(archive, DenoProgramInArchive(), program, LargestProgram) && program.flush();
}

} // namespace

DenoUpdate::DenoUpdate(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress)
{
}

DenoUpdate::~DenoUpdate()
{
    ended_ = true;
    transfer_.reset();
    DropWork();
}

void DenoUpdate::DropWork()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    for (QString *partial : {&partialArchive_, &partialProgram_}) {
        if (!partial->isEmpty())
            QFile::remove(*partial);
        partial->clear();
    }
}

QNetworkReply *DenoUpdate::Get(const QString &address, bool followRedirects)
{
    QNetworkRequest request = MakeOriginRequest(QUrl(address));
    if (!followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_->get(request);
    return reply_;
}

void DenoUpdate::Start(const QString &releases, const QString &versionInUse)
{
    releases_ = releases.endsWith(QLatin1Char('/')) ? releases.chopped(1) : releases;
    versionInUse_ = versionInUse;
    if (!IsSafeReleaseHost(releases_)) {
        End(FetchedProgramOutcome::Failed, {Texts::ReleaseHostNotHttps, {releases_}});
        return;
    }
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    connect(Get(releases_ + QStringLiteral("/latest"), false), &QNetworkReply::finished, this,
            &DenoUpdate::LatestAnswered);
}

void DenoUpdate::Stop()
{
    End(FetchedProgramOutcome::Failed, {Texts::UpdateStopped, {}});
}

void DenoUpdate::LatestAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    tag_ = DenoTagFromLatestLocation(
        reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))).toString());
    if (tag_.isEmpty())
        tag_ = DenoTagFromLatestLocation(reply->url().toString());
    if (tag_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::NoLatestDeno, {releases_, StatusOf(reply)}});
        return;
    }
    if (!IsOlderDenoVersion(versionInUse_, DenoVersionOfTag(tag_))) {
        End(FetchedProgramOutcome::UpToDate, OutsideMessage(versionInUse_));
        return;
    }
    connect(Get(QStringLiteral("%1/download/%2/%3.sha256sum").arg(releases_, tag_, DenoAssetName()), true),
            &QNetworkReply::finished, this, &DenoUpdate::SumAnswered);
}

void DenoUpdate::SumAnswered()
{
    QNetworkReply *reply = std::exchange(reply_, nullptr);
    reply->deleteLater();
    sum_ = FetchedWhole(reply) ? SumFromSha256File(reply->read(SumFileSizeLimit)) : QByteArray();
    if (sum_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoSumNotFetched, {DenoVersionOfTag(tag_), StatusOf(reply)}});
        return;
    }
    if (!QDir().mkpath(OwnDenoFolder())) {
        End(FetchedProgramOutcome::Failed, {Texts::UpdateFolderNotMade, {QDir::toNativeSeparators(OwnDenoFolder())}});
        return;
    }
    partialArchive_ = PartialPath(DenoAssetName());
    transfer_ = std::make_unique<StreamTransfer>(progress_);
    transfer_->SetLongestPause(UpdatePauseLimit);
    connect(transfer_.get(), &StreamTransfer::Finished, this, &DenoUpdate::ArchiveFetched);
    transfer_->Start(QStringLiteral("%1/download/%2/%3").arg(releases_, tag_, DenoAssetName()), partialArchive_);
}

void DenoUpdate::ArchiveFetched(TransferOutcome outcome)
{
    if (ended_)
        return;
    const QString version = DenoVersionOfTag(tag_);
    if (outcome != TransferOutcome::Complete) {
        const int status = transfer_->LastStatus();
        const LanguageText *fileError = transfer_->FailureTemplate();
        End(FetchedProgramOutcome::Failed,
            outcome == TransferOutcome::FileError && fileError ? Message{*fileError, transfer_->FailureArguments()}
                : status >= 300 ? Message{Texts::DenoRefused, {version, QString::number(status)}}
                                : Message{Texts::DenoNotFetched, {version}});
        return;
    }
    if (FileSha256(partialArchive_) != sum_) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoSumMismatch, {version}});
        return;
    }
    partialProgram_ = PartialPath(DenoProgramInArchive());
    if (!Unpack(partialArchive_, partialProgram_)) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoNotUnpacked, {version}});
        return;
    }
    QFile::setPermissions(partialProgram_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    if (const QString reason = ReplaceFileWith(partialProgram_, OwnDenoProgram()); !reason.isEmpty()) {
        End(FetchedProgramOutcome::Failed,
            {Texts::CannotReplaceFile, {QDir::toNativeSeparators(OwnDenoProgram()), reason}});
        return;
    }
    partialProgram_.clear();
    RememberProgramVersionLine(OwnDenoProgram(), QStringLiteral("deno ") + version);
    End(FetchedProgramOutcome::Updated, OutsideMessage(version));
}

void DenoUpdate::End(FetchedProgramOutcome outcome, const Message &text)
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
