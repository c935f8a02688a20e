/*
 * Runs update checks on the caller's event loop. Each check sends one request and starts a timer,
 * and the first of the two to fire goes through the same finish handler, which tidies up and hands
 * on the answer. The network manager is made at the first check and serves the later ones, so
 * overlapping checks share only it and the count of pending checks.
 */
#include "core/update/UpdateChecker.h"

#include "BuildConfig.h"
#include "core/base/Files.h"
#include "core/net/HttpRequest.h"
#include "core/update/UpdateCheck.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

const QByteArray AgentName = "Pellworth Update Check";

// The check's own request: its own agent name, no cache, and a redirect is
// an answer of its own (not 200), never followed.
QNetworkRequest UpdateRequest(const QUrl &address)
{
    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", AgentName);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

UpdateAnswer AnswerOf(QNetworkReply *reply, const QString &localVersion)
{
    // The attribute is missing when no HTTP answer came, as on a failed connection. It is tested
    // before toInt, which would give 0 and pass for a wrong status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return {UpdateStatus::RequestFailed, {}};
    if (status.toInt() != 200)
        return {UpdateStatus::StatusNot200, {}};
    return {UpdateStatus::Answered, UpdateResultFromBody(reply->readAll(), localVersion)};
}

} // namespace

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent)
{
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::Check(QObject *context, std::function<void(const UpdateAnswer &answer)> done)
{
    if (!manager_) {
        UseSystemProxy();
        manager_ = std::make_unique<QNetworkAccessManager>();
    }
    const QString localVersion = GetFileVersionText(QCoreApplication::applicationFilePath());
    QNetworkReply *reply = manager_->get(UpdateRequest(QUrl(QString::fromUtf8(BuildConfig::UpdateInfoUrl))));
    // The reply owns the timer, so deleting the reply removes the limit too.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    ++pending_;
    // Whichever comes first, the answer or the limit, ends the check.
    const auto finish = [this, reply, limit, done, guard = QPointer<QObject>(context)](const UpdateAnswer &answer) {
        limit->stop();
        // Must come before abort, which emits finished: that would run this handler again, lower
        // pending_ twice and call done twice.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        // Lowered before done, so that Pending leaves this check out when the callback asks.
        --pending_;
        if (guard)
            done(answer);
    };
    connect(reply, &QNetworkReply::finished, this,
            [finish, reply, localVersion] { finish(AnswerOf(reply, localVersion)); });
    connect(limit, &QTimer::timeout, this, [finish] { finish(UpdateAnswer{UpdateStatus::TimedOut, {}}); });
    limit->start(UpdateCheckTimings().waitLimitSeconds * 1000);
}
