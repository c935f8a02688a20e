/*
 * Supplies what the fetching classes share: a request preset against caches and stalls, a strict
 * test of addresses, and the rule for which headers sign in. A caller that must judge redirects
 * itself overrides the policy set here before sending.
 */
#include "core/net/HttpRequest.h"

#include <QNetworkProxyFactory>

const QString BrowserUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; en-GB; rv:1.9.2.25) Gecko/20111212 Firefox/3.6.25");

QNetworkRequest MakeOriginRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, BrowserUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(StallLimitMs());
    return request;
}

bool IsCookieHeader(const QByteArray &name)
{
    return name.compare(CookieHeader, Qt::CaseInsensitive) == 0;
}

bool IsCredentialHeader(const QByteArray &name)
{
    return IsCookieHeader(name) || name.compare("Authorization", Qt::CaseInsensitive) == 0;
}

QUrl WebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

// Holds for the whole application and is not part of MakeOriginRequest, so the fetching classes
// call it before they send.
void UseSystemProxy()
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

// One shared value behind a reference: a change counts for requests made later, not for those
// already built.
int &StallLimitMs()
{
    static int limit = 30000;
    return limit;
}
