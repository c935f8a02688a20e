#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The Cookie header for a format's own address, from the cookies youtube-dl
// gives the format ("name=value; Domain=.example; Path=/; Secure;
// Expires=<seconds since 1970>; name2=value2; ..."): only the cookies whose
// domain and path the address matches, the secure ones only over https, none
// that has expired. A cookie that names no domain goes nowhere. Empty when
// none is left.
QByteArray CookieHeaderFor(const QString &cookies, const QUrl &address, qint64 nowSeconds);
