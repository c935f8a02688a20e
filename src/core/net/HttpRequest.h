#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// The user agent of every request: a browser's, which the service answers
// as it answers people.
extern const QString BrowserUserAgent;

// A request as the program sends it: the browser user agent, through the
// system's proxy settings, straight to the origin server (no cache), with
// redirects followed, and ended when no byte has moved for StallLimitMs().
QNetworkRequest MakeOriginRequest(const QUrl &url);

// The address as a web address the program may fetch (http or https, with a
// host); empty otherwise.
QUrl WebAddress(const QString &address);

// Headers that sign the request in (Cookie, Authorization): they go only to
// the host that the description names, never on to another.
bool IsCredentialHeader(const QByteArray &name);
inline constexpr char CookieHeader[] = "Cookie";
bool IsCookieHeader(const QByteArray &name);

// 30 seconds; tests shorten it.
int &StallLimitMs();

// Every request goes through the system's proxy configuration.
void UseSystemProxy();
