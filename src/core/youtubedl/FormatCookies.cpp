/*
 * Splits the cookie string into cookies, each with the attributes that follow it, then filters
 * them for one address and joins the pairs left into one header value. ReadCookies decides only
 * what is well formed; CookieHeaderFor decides what fits the host, path, scheme and time.
 */
#include "core/youtubedl/FormatCookies.h"

#include <QList>
#include <QStringList>

namespace {

// An empty pair marks a refused cookie: it stays in the list to catch its own attributes, and
// CookieHeaderFor passes over it.
struct Cookie {
    QString pair; // "name=value"
    QString domain;
    QString path;
    bool secure = false;
    qint64 expires = 0; // 0: with the session
};

// The host must already be in lower case. The dot put before the domain keeps "notexample.com"
// from matching "example.com", while "a.example.com" does.
bool DomainMatches(const QString &host, QString domain)
{
    if (domain.startsWith(u'.'))
        domain.remove(0, 1);
    domain = domain.toLower();
    return !domain.isEmpty() && (host == domain || host.endsWith(u'.' + domain));
}

bool PathMatches(const QString &path, const QString &cookiePath)
{
    if (cookiePath.isEmpty() || cookiePath == QLatin1String("/"))
        return true;
    // at() stays in range: equal paths are settled first, so a path that starts with the cookie's
    // is longer. "/video" takes "/video/1" but not "/videos".
    return path == cookiePath
        || (path.startsWith(cookiePath) && (cookiePath.endsWith(u'/') || path.at(cookiePath.size()) == u'/'));
}

bool IsCookieText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() >= 0x7F || c == u',' || c == u';')
            return false;
    }
    return true;
}

QList<Cookie> ReadCookies(const QString &cookies)
{
    QList<Cookie> read;
    for (const QString &item : cookies.split(u';', Qt::SkipEmptyParts)) {
        const QString text = item.trimmed();
        const qsizetype equals = text.indexOf(u'=');
        const QString name = (equals < 0 ? text : text.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : text.mid(equals + 1).trimmed();
        // Attribute names are no cookie names: each belongs to the cookie before it.
        const auto is = [&name](const char *attribute) {
            return name.compare(QLatin1String(attribute), Qt::CaseInsensitive) == 0;
        };
        if (is("Domain") || is("Path") || is("Secure") || is("Expires") || is("Version") || is("HttpOnly")) {
            // An attribute before the first cookie has nothing to belong to.
            if (read.isEmpty())
                continue;
            Cookie &cookie = read.last();
            // An Expires that is no whole number reads as 0, so the cookie counts as one of the
            // session.
            if (is("Domain"))
                cookie.domain = value;
            else if (is("Path"))
                cookie.path = value;
            else if (is("Secure"))
                cookie.secure = true;
            else if (is("Expires"))
                cookie.expires = value.toLongLong();
            continue;
        }
        // Only the first "=" divides, so "a=b=c" keeps the value "b=c"; an empty value is allowed,
        // an empty name is not.
        if (equals > 0 && IsCookieText(name) && (value.isEmpty() || IsCookieText(value)))
            read << Cookie{name + u'=' + value, {}, {}, false, 0};
        else
            read << Cookie{}; // its attributes go with it, nowhere
    }
    return read;
}

} // namespace

QByteArray CookieHeaderFor(const QString &cookies, const QUrl &address, qint64 nowSeconds)
{
    const QString host = address.host().toLower();
    const bool https = address.scheme() == QLatin1String("https");
    const QString path = address.path().isEmpty() ? QStringLiteral("/") : address.path();
    QStringList sent;
    for (const Cookie &cookie : ReadCookies(cookies)) {
        if (cookie.pair.isEmpty() || !DomainMatches(host, cookie.domain) || !PathMatches(path, cookie.path))
            continue;
        if ((cookie.secure && !https) || (cookie.expires > 0 && cookie.expires <= nowSeconds))
            continue;
        sent << cookie.pair;
    }
    // IsCookieText let only ASCII through, so Latin-1 loses nothing.
    return sent.join(QStringLiteral("; ")).toLatin1();
}
