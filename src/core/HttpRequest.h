#pragma once

#include <QNetworkRequest>
#include <QString>

// A request as the program sends it: the browser user agent, through the
// system's proxy settings, straight to the origin server (no cache), with
// redirects followed.
QNetworkRequest MakeOriginRequest(const QUrl &url);

// Every request goes through the system's proxy configuration.
void UseSystemProxy();
