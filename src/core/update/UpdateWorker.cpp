/*
 * Fetches the update information on a thread of its own and leaves the result in a slot shared
 * with the check. StartUpdateWorker finds the proxy, enters the worker in a set and starts it; the
 * thread then fetches with a local event loop and delivers. A worker that ends by itself leaves
 * the set and is deleted through its finished signal, while EndUpdateWorkers abandons, awaits and
 * deletes those still listed.
 */
#include "core/update/UpdateWorker.h"

#include "core/net/HttpRequest.h"
#include "core/update/UpdateCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <set>

namespace {
const QByteArray AgentName = "Pellworth Update Check";

// Only the main thread starts, lists and ends workers.
std::set<UpdateWorker *> &Workers()
{
    static std::set<UpdateWorker *> workers;
    return workers;
}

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

QString ResultOf(QNetworkReply *reply, const QString &localVersion)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return UpdateRequestFailed;
    if (status.toInt() != 200)
        return UpdateStatusNot200;
    return UpdateResultFromBody(reply->readAll(), localVersion);
}
} // namespace

void UpdateResultSlot::Deliver(const QString &result)
{
    // One lock covers both fields, so whoever sees delivered_ as true then reads the whole result.
    const std::lock_guard lock(mutex_);
    result_ = result;
    delivered_ = true;
}

bool UpdateResultSlot::Delivered() const
{
    const std::lock_guard lock(mutex_);
    return delivered_;
}

QString UpdateResultSlot::Result() const
{
    const std::lock_guard lock(mutex_);
    return result_;
}

UpdateWorker::UpdateWorker(std::shared_ptr<UpdateResultSlot> slot, const QUrl &address, const QNetworkProxy &proxy,
                           const QString &localVersion)
    : slot_(std::move(slot)), address_(address), proxy_(proxy), localVersion_(localVersion)
{
}

void UpdateWorker::Abandon()
{
    // Holding the lock keeps the loop alive while quit is posted, since Fetch needs the same lock
    // to clear loop_ before its loop is destroyed.
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (loop_)
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
}

void UpdateWorker::run()
{
    slot_->Deliver(Fetch());
}

QString UpdateWorker::Fetch()
{
    // Made here and not in the constructor, because network objects belong to the thread that
    // makes them and the constructor runs on the starting thread.
    QNetworkAccessManager manager;
    manager.setProxy(proxy_);
    std::unique_ptr<QNetworkReply> reply(manager.get(UpdateRequest(address_)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    {
        // Either Abandon came first and is seen here, or it comes later and finds loop_. A quit
        // posted before exec is not lost, as it waits in the queue until the loop runs.
        const std::lock_guard lock(mutex_);
        if (abandoned_)
            return {};
        loop_ = &loop;
    }
    loop.exec();
    {
        const std::lock_guard lock(mutex_);
        loop_ = nullptr;
    }
    // The loop also ends through Abandon, and the reply is then unfinished; the empty result reads
    // the same as no new version.
    if (!reply->isFinished()) {
        reply->abort();
        return {};
    }
    return ResultOf(reply.get(), localVersion_);
}

bool StartUpdateWorker(std::shared_ptr<UpdateResultSlot> slot, const QUrl &address, const QString &localVersion)
{
    // The system's proxy is looked up here, never on the worker's thread:
    // Windows ties the watch on the proxy settings to the thread that asked,
    // and a watch left by an ended thread kept the program from exiting.
    UseSystemProxy();
    const QNetworkProxy proxy = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(address)).value(0);
    auto *worker = new UpdateWorker(std::move(slot), address, proxy, localVersion);
    // The worker object lives in the starting thread, so this handler is queued there and not run
    // on the ending thread.
    QObject::connect(worker, &QThread::finished, worker, [worker] {
        Workers().erase(worker);
        worker->deleteLater();
    });
    Workers().insert(worker);
    worker->start();
    // start reports nothing itself. A thread that neither runs nor has finished never began, so no
    // finished signal would come to remove it.
    if (!worker->isRunning() && !worker->isFinished()) {
        Workers().erase(worker);
        delete worker;
        return false;
    }
    return true;
}

int RunningUpdateWorkers()
{
    return static_cast<int>(Workers().size());
}

void EndUpdateWorkers()
{
    const std::set<UpdateWorker *> workers = std::exchange(Workers(), {});
    for (UpdateWorker *worker : workers) {
        worker->Abandon();
        // The thread must have ended before its object is deleted. Deleting it also drops a
        // finished call still in the queue, so it is not deleted twice.
        worker->wait();
        delete worker;
    }
}
