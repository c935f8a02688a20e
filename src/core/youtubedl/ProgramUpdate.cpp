/*
 * Shared steps for updating a program: asking a release page for its latest address, fetching
 * small files into memory and large ones to disk, and putting a finished file in place. A derived
 * class strings them together with callbacks, and AskLatest must come first, since it sets the
 * release address and network manager that later fetches rely on. The steps share the request in
 * hand, the transfer, the list of partial files and ended_. End takes effect once, whichever step
 * or Stop calls it first, and Finished follows from the event loop.
 */
#include "core/youtubedl/ProgramUpdate.h"

#include "core/base/Files.h"
#include "core/net/HttpRequest.h"
#include "core/net/StreamTransfer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

ProgramUpdate::ProgramUpdate(ProgressSink &progress, QObject *parent) : QObject(parent), progress_(progress)
{
}

ProgramUpdate::~ProgramUpdate()
{
    // Set first, so that a late word from the transfer starts no further step. The transfer goes
    // before the partial files, as it may still have one open.
    ended_ = true;
    transfer_.reset();
    DropWork();
}

void ProgramUpdate::Stop()
{
    End(FetchedProgramOutcome::Failed, {Texts::UpdateStopped, {}});
}

// The request in hand goes, and the files of the try that were not put in place.
void ProgramUpdate::DropWork()
{
    if (reply_) {
        // Disconnected first, because abort emits finished and would run the callback of a step
        // that is being dropped.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    for (const QString &partial : std::exchange(partials_, {}))
        QFile::remove(partial);
}

QNetworkReply *ProgramUpdate::Get(const QString &address, bool followRedirects)
{
    QNetworkRequest request = MakeOriginRequest(QUrl(address));
    // AskLatest wants the redirect itself, whose Location names the release, not the page behind
    // it.
    if (!followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_->get(request);
    return reply_;
}

void ProgramUpdate::AskLatest(const QString &releases,
                              std::function<void(const QStringList &addresses, const QString &status)> told)
{
    // One trailing slash is cut, so that the addresses joined below hold no double slash.
    releases_ = releases.endsWith(QLatin1Char('/')) ? releases.chopped(1) : releases;
    if (!IsSafeReleaseHost(releases_)) {
        End(FetchedProgramOutcome::Failed, {Texts::ReleaseHostNotHttps, {releases_}});
        return;
    }
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkReply *reply = Get(releases_ + QStringLiteral("/latest"), false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, told] {
        // Cleared before told, which may start the next request and set reply_ anew, or call End,
        // whose DropWork would otherwise abort this finished reply.
        reply_ = nullptr;
        reply->deleteLater();
        // A relative Location is made absolute against the address asked; without the header, that
        // address itself comes out.
        const QUrl leadsTo = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
        told({leadsTo.toString(), reply->url().toString()}, StatusOf(reply));
    });
}

void ProgramUpdate::FetchSmall(const QString &file, qint64 limit,
                               std::function<void(const QByteArray &bytes, const QString &status)> told)
{
    QNetworkReply *reply = Get(releases_ + u'/' + file, true);
    connect(reply, &QNetworkReply::finished, this, [this, reply, limit, told] {
        reply_ = nullptr;
        reply->deleteLater();
        // A failed fetch is told as empty bytes, and no more than limit bytes are taken from a
        // good one.
        told(FetchedWhole(reply) ? reply->read(limit) : QByteArray(), StatusOf(reply));
    });
}

// The random number is padded to 8 hex digits, so "deno.zip" becomes something like
// ".part-00c1a2b3-deno.zip" and two tries hardly ever meet.
QString ProgramUpdate::NewPartial(const QString &folder, const QString &name)
{
    // Beside ours, so that putting it in place is one rename on the same disk;
    // ending in the file's own name, so that Windows runs a checked program
    // by its extension.
    const QString partial = folder
        + QStringLiteral(".part-%1-%2").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).arg(name);
    // Noted before the file exists, so that DropWork can remove it however the try ends.
    partials_ << partial;
    return partial;
}

void ProgramUpdate::FetchLarge(const QString &file, const QString &folder,
                               std::function<void(const StepOutcome &outcome, const QString &partial)> fetched)
{
    // The last part of the path is the bare file name: "download/v2.9.6/deno.zip" gives
    // "deno.zip".
    const QString partial = NewPartial(folder, file.section(u'/', -1));
    transfer_ = std::make_unique<StreamTransfer>(progress_);
    transfer_->SetLongestPause(UpdatePauseLimit);
    connect(transfer_.get(), &StreamTransfer::Finished, this, [this, partial, fetched](const StepOutcome &outcome) {
        if (!ended_)
            fetched(outcome, partial);
    });
    transfer_->Start(releases_ + u'/' + file, partial);
}

Message ProgramUpdate::LargeFileFailure(const StepOutcome &outcome, const LanguageText &refused,
                                        const LanguageText &notFetched, const QString &version) const
{
    // Needs the transfer that FetchLarge made, so it may only be called after that.
    const int status = transfer_->LastStatus();
    if (outcome.kind == JobMessageKind::Error)
        return outcome.reason;
    // From 300 up the server answered without giving the file, so a 404 is shown as a refusal with
    // its number; a lower status, as when the connection broke midway, counts as not fetched.
    if (status >= 300)
        return {refused, {version, QString::number(status)}};
    return {notFetched, {version}};
}

bool ProgramUpdate::PutInPlace(const QString &partial, const QString &target)
{
    // Set while the file still has its temporary name, so that it is runnable from the moment it
    // is in place.
    QFile::setPermissions(partial,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    if (const QString reason = ReplaceFileWith(partial, target); !reason.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::CannotReplaceFile, {QDir::toNativeSeparators(target), reason}});
        return false;
    }
    Keep(partial);
    return true;
}

void ProgramUpdate::End(FetchedProgramOutcome outcome, const Message &text)
{
    if (ended_)
        return;
    ended_ = true;
    if (transfer_) {
        // Disconnected before Stop, so that a Finished from the transfer cannot call back into a
        // step.
        transfer_->disconnect(this);
        transfer_->Stop();
    }
    // The partial files go before Finished is told, so listeners do not find them.
    DropWork();
    text_ = text;
    // Told from the event loop, so that whoever caused the end is done first.
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
