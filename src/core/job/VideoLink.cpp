/*
 * Turns pasted text into a checked watch address, and page titles into file names. ClassifyLink
 * normalises first and tests the result, because IsAcceptedVideoLink knows only full http and
 * https addresses. A title runs from TitleFromFetchedPage through TitleFromPage, CleanTitle and
 * FitForFileName, with the link's own id as the fallback when nothing is left of it.
 */
#include "core/job/VideoLink.h"

#include "core/base/Text.h"
#include "platform/PlatformFiles.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

const QString VideoServiceDomain = QStringLiteral("youtube");
const QString WatchUrlPrefix = QStringLiteral("http://www.youtube.com/watch?v=");
const QString ShortLinkHost = QStringLiteral("youtu.be");

const QString UnknownVideoTitle = QStringLiteral("Unknown Video Title");

namespace {

QString TrimControls(const QString &text)
{
    // Everything up to U+0020 is cut, control characters as well as blanks; a no-break space
    // stays.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString NormaliseVideoLink(const QString &pasted)
{
    QString link = TrimControls(pasted);
    if (link.contains(ShortLinkHost + QLatin1Char('/'), Qt::CaseSensitive)) {
        const QString pattern = QRegularExpression::escape(ShortLinkHost) + QStringLiteral("\\/(.+?)(?:\\?|\\z)");
        // The playlist a short link names stays; the rest of its query goes.
        const QString list = RegexGroup(link, QStringLiteral("[?&]list=([A-Za-z0-9_-]+)"), 1);
        // The list was read above because the link is overwritten here: a short link ending in
        // "abc?list=PL1&t=5" becomes WatchUrlPrefix followed by "abc&list=PL1".
        link = WatchUrlPrefix + TrimControls(RegexGroup(link, pattern, 1));
        if (!list.isEmpty())
            link += QStringLiteral("&list=") + list;
    }
    if (!RegexTest(link, QStringLiteral("^http")))
        link.prepend(QStringLiteral("http://"));
    // The service's mobile and music pages are its watch and playlist pages.
    static const QRegularExpression otherHost(QStringLiteral("^(https?://)(?:m|music)\\.(") + VideoServiceDomain
                                                  + QStringLiteral("\\.)"),
                                              QRegularExpression::CaseInsensitiveOption);
    link.replace(otherHost, QStringLiteral("\\1www.\\2"));
    return link;
}

bool IsAcceptedVideoLink(const QString &link)
{
    const QString domain = QRegularExpression::escape(VideoServiceDomain);
    const QStringList beginnings = {
        QStringLiteral("^http\\:\\/\\/www\\.") + domain + QStringLiteral("\\."),
        QStringLiteral("^http\\:\\/\\/") + domain + QStringLiteral("\\."),
        QStringLiteral("^https\\:\\/\\/www\\.") + domain + QStringLiteral("\\."),
        QStringLiteral("^https\\:\\/\\/") + domain + QStringLiteral("\\."),
    };
    for (const QString &beginning : beginnings) {
        if (RegexTest(link, beginning))
            return true;
    }
    return false;
}

WatchLink ClassifyLink(const QString &pasted)
{
    WatchLink link;
    link.address = NormaliseVideoLink(pasted);
    link.accepted = IsAcceptedVideoLink(link.address);
    const QUrl url(link.address);
    const QUrlQuery query(url);
    // The ids are filled in for refused links too, so accepted has to be checked before they are
    // used. A watch page that also names a list has both ids and is still no playlist page.
    link.videoId = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    link.playlistId = query.queryItemValue(QStringLiteral("list"), QUrl::FullyDecoded);
    link.playlistPage = url.path() == QLatin1String("/playlist") && !link.playlistId.isEmpty();
    return link;
}

QStringList AddressesOf(const QList<WatchLink> &links)
{
    QStringList addresses;
    for (const WatchLink &link : links)
        addresses << link.address;
    return addresses;
}

QString CleanTitle(const QString &title)
{
    // The order matters: "&quot;" must go before "&" and ";", or "quot" would stay in the title.
    // "Tom&#39;s" loses "&", then ";", then "#39", and ends as "Toms".
    static const QStringList removals = {
        QStringLiteral("&quot;"), QStringLiteral("&"),  QStringLiteral(":"),   QStringLiteral("?"), QStringLiteral("/"),
        QStringLiteral("`"),      QStringLiteral("\\"), QStringLiteral("+"),   QStringLiteral("}"), QStringLiteral("{"),
        QStringLiteral("!"),      QStringLiteral(","),  QStringLiteral(";"),   QStringLiteral("'"), QStringLiteral("@"),
        QStringLiteral("\""),     QStringLiteral("|"),  QStringLiteral("#39"),
    };
    QString cleaned = title;
    for (const QString &removal : removals)
        cleaned.remove(removal, Qt::CaseInsensitive);
    return cleaned;
}

QString TitleFromPage(const QString &page)
{
    const QString title = CleanTitle(RegexGroup(page, QStringLiteral("<title>(.+?)\\s\\-\\sYouTube<\\/title>"), 1));
    return title.isEmpty() ? UnknownVideoTitle : title;
}

namespace {

// A name that Windows takes for a device (CON, also as "CON.mp3" or
// "con .x") would open the device instead of a file: such a first word gets
// a "_".
QString WithoutDeviceName(QString name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    qsizetype wordEnd = dot < 0 ? name.size() : dot;
    while (wordEnd > 0 && name[wordEnd - 1].isSpace())
        --wordEnd;
    // The mark goes right behind the word, before any blanks and the dot: "CON.mp3" becomes
    // "CON_.mp3", and "con .x" becomes "con_ .x".
    if (platform::NamesDevice(name.left(wordEnd).toStdString()))
        name.insert(wordEnd, QLatin1Char('_'));
    return name;
}

} // namespace

QString FitForFileName(const QString &text)
{
    static const QString refused = QString::fromLatin1(platform::CharactersRefusedInNames());
    QString name;
    for (const QChar c : text) {
        if (refused.contains(c))
            continue;
        if (c.category() != QChar::Other_Control)
            name += c;
        else if (c.isSpace())
            name += QLatin1Char(' ');
    }
    // Dots and blanks go from the front in any mix, but only blanks from the end. The device check
    // has to come after this, as trimming " .con" is what brings "con" to the front.
    qsizetype start = 0;
    while (start < name.size() && (name[start] == QLatin1Char('.') || name[start].isSpace()))
        ++start;
    qsizetype end = name.size();
    while (end > start && name[end - 1].isSpace())
        --end;
    return WithoutDeviceName(name.mid(start, end - start));
}

// Never empty: after the title come the "v" value, then the last part of the link's path, and at
// last the word "video".
QString TitleForFileName(const QString &title, const QString &link)
{
    if (const QString name = FitForFileName(title); !name.isEmpty())
        return name;
    const QUrl url(link);
    QString id = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (id.isEmpty())
        id = url.fileName();
    id = FitForFileName(CleanTitle(id));
    return id.isEmpty() ? QStringLiteral("video") : id;
}

std::optional<QString> TitleFromFetchedPage(const QString &page, const QString &link)
{
    if (page.isEmpty())
        return std::nullopt;
    // TitleFromPage never returns an empty title, so the link is used only when FitForFileName
    // strips everything, as it does with "...".
    return TitleForFileName(TitleFromPage(page), link);
}
