#include "core/job/LinkList.h"

#include "core/job/VideoLink.h"

#include <QRegularExpression>

QStringList WordsIn(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList LinksIn(const QString &text)
{
    QStringList links;
    for (const QString &word : WordsIn(text)) {
        const QString link = NormaliseVideoLink(word);
        if (IsAcceptedVideoLink(link) && !links.contains(link))
            links << link;
    }
    return links;
}
