/*
 * Fetches a page synchronously by handling events until the reply finishes, the size limit is
 * reached or the caller cancels. Bytes are drained after each round of events and decoded only at
 * the end, so a UTF-8 sequence split between two reads stays whole.
 */
#include "core/HttpGetText.h"

#include "core/HttpRequest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

QString HttpGetText(const QString &address, const std::function<bool()> &cancelled)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    UseSystemProxy();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(MakeOriginRequest(url));
    // Declared after the manager, so on each return path the reply is deleted before the manager
    // that is its parent.
    const auto release = qScopeGuard([reply] {
        reply->abort();
        delete reply;
    });

    QByteArray body;
    const auto take = [&] { body += reply->read(PageSizeLimit - body.size()); };
    while (!reply->isFinished() && body.size() < PageSizeLimit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (cancelled && cancelled())
            return {};
        take();
    }
    take();
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return {};
    return QString::fromUtf8(body);
}
