/*
 * Picks the accepted links out of free text: WordsIn splits it at whitespace, and LinksIn
 * classifies each word and keeps the first link for each address.
 */
#include "core/job/LinkList.h"

#include "core/job/VideoLink.h"

#include <QRegularExpression>

QStringList WordsIn(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QList<WatchLink> LinksIn(const QString &text)
{
    QList<WatchLink> links;
    QStringList seen;
    for (const QString &word : WordsIn(text)) {
        WatchLink link = ClassifyLink(word);
        if (link.accepted && !seen.contains(link.address)) {
            // Noted before the move below, which may empty the address.
            seen << link.address;
            links << std::move(link);
        }
    }
    return links;
}
