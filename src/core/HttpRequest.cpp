/*
 * Builds the request settings for page fetches and holds the process-wide stall limit. The limit
 * is copied into a request when it is made, so a later change reaches only new requests.
 */
#include "core/HttpRequest.h"

#include "core/VideoLink.h"

#include <QNetworkProxyFactory>

QNetworkRequest MakeOriginRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, BrowserUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // A redirect from https down to http is refused; others are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(StallLimitMs());
    return request;
}

bool IsCredentialHeader(const QByteArray &name)
{
    // HTTP header names ignore case, so "cookie" matches too.
    return name.compare("Cookie", Qt::CaseInsensitive) == 0 || name.compare("Authorization", Qt::CaseInsensitive) == 0;
}

void UseSystemProxy()
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

int &StallLimitMs()
{
    static int limit = 30000;
    return limit;
}
