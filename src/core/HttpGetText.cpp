#include "core/HttpGetText.h"

#include "core/HttpRequest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

QString HttpGetText(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    UseSystemProxy();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(MakeOriginRequest(url));
    const auto release = qScopeGuard([reply] { delete reply; });

    QByteArray body;
    while (!reply->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        body += reply->readAll();
    }
    body += reply->readAll();
    return QString::fromUtf8(body);
}
