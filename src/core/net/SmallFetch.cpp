/*
 * Gathers one HTTP answer in memory under a byte limit and a timer. Start sends the request, Take
 * collects what arrives, and Fetched sorts the finished reply into a body or a reason for failure.
 * Limits, errors, Stop and success all go through End, which acts once, so an object serves a
 * single fetch.
 */
#include "core/net/SmallFetch.h"

#include "core/net/HttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

SmallFetch::SmallFetch(QObject *parent) : QObject(parent)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] {
        End({}, {Texts::FetchOutOfTime, {QString::number(timeLimitMs_ / 1000.0)}});
    });
}

SmallFetch::~SmallFetch()
{
    // Keeps anything set off by the teardown from emitting Finished on an object being destroyed.
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void SmallFetch::Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 sizeLimit,
                       int timeLimitMs)
{
    sizeLimit_ = sizeLimit;
    timeLimitMs_ = timeLimitMs;
    const QUrl url = WebAddress(address);
    if (url.isEmpty()) {
        // Told from the event loop, as every other end.
        QTimer::singleShot(0, this, [this] { End({}); });
        return;
    }
    limit_.start(timeLimitMs);
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request = MakeOriginRequest(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &[name, value] : headers) {
        if (!IsCredentialHeader(name))
            request.setRawHeader(name, value);
    }
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &SmallFetch::Take);
    connect(reply_, &QNetworkReply::finished, this, &SmallFetch::Fetched);
}

void SmallFetch::Stop()
{
    // Finished is emitted within this call, so the listener's slot can run before Stop returns.
    End({});
}

void SmallFetch::Take()
{
    // Room for one byte beyond the limit tells a body that just fits from one that is too long.
    body_ += reply_->read(sizeLimit_ + 1 - body_.size());
    if (body_.size() > sizeLimit_)
        End({}, {Texts::FetchTooLarge, {QString::number(sizeLimit_ / (1024.0 * 1024.0))}});
}

void SmallFetch::Fetched()
{
    Take();
    if (ended_)
        return;
    // Reads as 0 when no status came. The status is judged before error(), since Qt reports an
    // error for a 404 as well and the number would be lost; a 200 whose connection broke falls to
    // the network's reason.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        End({}, {Texts::FetchRefused, {QString::number(status)}});
    else if (reply_->error() != QNetworkReply::NoError || status != 200)
        End({}, OutsideMessage(reply_->errorString()));
    else
        End(body_);
}

void SmallFetch::End(const QByteArray &body, const Message &failure)
{
    if (ended_)
        return;
    ended_ = true;
    // Stored before Finished goes out, so that a slot can already ask Failure() for the reason.
    failure_ = failure;
    limit_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    emit Finished(body);
}
