/*
 * Small stateless checks for fetching a program's release: whether the host is acceptable, how the
 * answer ended, and the digest of a file.
 */
#include "core/net/ReleaseHost.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QUrl>

bool IsSafeReleaseHost(const QString &releases)
{
    const QUrl url(releases, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress address(url.host());
    return url.scheme() == QLatin1String("http") && !address.isNull() && address.isLoopback();
}

bool FetchedWhole(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

QString StatusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QStringLiteral("HTTP %1").arg(status.toInt()) : reply->errorString();
}

QByteArray FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device in blocks, so a large file is not loaded whole.
    hash.addData(&file);
    return hash.result().toHex();
}
