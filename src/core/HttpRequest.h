#pragma once

#include <QNetworkRequest>
#include <QString>

// A request as the program sends it: the browser user agent, through the
// system's proxy settings, straight to the origin server (no cache), with
// redirects followed, and ended when no byte has moved for StallLimitMs().
QNetworkRequest MakeOriginRequest(const QUrl &url);

// 30 seconds; tests shorten it.
int &StallLimitMs();

// Every request goes through the system's proxy configuration.
void UseSystemProxy();
