/*
 * Walks a playlist and its variants one request at a time and gives a yes or no on whether the
 * addresses they name stay on the first playlist's host. Request fetches, Take gathers the body,
 * and Answered checks its addresses, queues unread variants and asks for the next, until the queue
 * is empty or something ends the walk early. The verdicts meet in End, which lets the first one
 * through. An object serves one check, since nothing resets its ended state.
 */
#include "core/net/PlaylistHostCheck.h"

#include "core/net/HlsPlaylist.h"
#include "core/net/HttpRequest.h"

#include <QNetworkAccessManager>

int &PlaylistHostCheckLimitMs()
{
    static int limit = 20000;
    return limit;
}

PlaylistHostCheck::PlaylistHostCheck(QObject *parent) : QObject(parent)
{
    limit_.setSingleShot(true);
    // Out of time is no Stop of the person's: what was not read counts as elsewhere.
    connect(&limit_, &QTimer::timeout, this, [this] { End(false); });
}

PlaylistHostCheck::~PlaylistHostCheck()
{
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void PlaylistHostCheck::Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    playlist_ = WebAddress(address);
    headers_ = headers;
    if (playlist_.isEmpty()) {
        End(false);
        return;
    }
    limit_.start(PlaylistHostCheckLimitMs());
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    Request(playlist_);
}

void PlaylistHostCheck::Stop()
{
    // Set before End, which picks the outcome by it.
    stopped_ = true;
    End(false);
}

void PlaylistHostCheck::Request(const QUrl &url)
{
    // Remembered so that playlists naming each other are not read in a circle.
    asked_.insert(url);
    body_.clear();
    QNetworkRequest request = MakeOriginRequest(url);
    // A redirect could lead anywhere: it counts as elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Credentials may go along: apart from the playlist itself, only addresses that passed
    // OnItsHost are queued for a request.
    for (const auto &[name, value] : headers_)
        request.setRawHeader(name, value);
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &PlaylistHostCheck::Take);
    connect(reply_, &QNetworkReply::finished, this, &PlaylistHostCheck::Answered);
}

void PlaylistHostCheck::Take()
{
    // One byte past the limit is asked for, so that a body of exactly the limit passes and a
    // longer one shows itself.
    body_ += reply_->read(HlsPlaylistSizeLimit + 1 - body_.size());
    if (body_.size() > HlsPlaylistSizeLimit)
        End(false);
}

void PlaylistHostCheck::Answered()
{
    Take();
    // Take may have ended the check, and reply_ is null then.
    if (ended_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl read = reply_->url();
    reply_->deleteLater();
    reply_ = nullptr;
    if (status != 200) {
        End(false);
        return;
    }
    const bool variants = IsHlsMultivariant(body_);
    for (const QUrl &named : HlsAddresses(body_, read)) {
        if (!OnItsHost(named)) {
            End(false);
            return;
        }
        // FFmpeg opens every variant: each is read too.
        if (variants && !asked_.contains(named) && !toRead_.contains(named))
            toRead_ << named;
    }
    // The 1 is the playlist itself: with 32 variants queued the sum is 33 and passes, with 33 it
    // is 34 and ends the check.
    if (asked_.size() + toRead_.size() > HlsVariantLimit + 1) {
        End(false);
        return;
    }
    if (toRead_.isEmpty()) {
        End(true);
        return;
    }
    Request(toRead_.takeFirst());
}

bool PlaylistHostCheck::OnItsHost(const QUrl &url) const
{
    // Whole host names are compared, so a subdomain of the playlist's host counts as elsewhere.
    return url.scheme().compare(playlist_.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(playlist_.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == playlist_.port(-1);
}

void PlaylistHostCheck::End(bool onlyItsHost)
{
    if (ended_)
        return;
    ended_ = true;
    limit_.stop();
    if (reply_) {
        // Disconnected first, because abort() emits finished at once and would lead back into
        // Answered.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    // Success only says that the check ran to a verdict; the verdict itself is onlyItsHost.
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop() : StepOutcome::Success();
    QTimer::singleShot(0, this, [this, outcome, onlyItsHost] { emit Finished(outcome, onlyItsHost); });
}
