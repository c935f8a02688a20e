#include "core/job/LinkList.h"

#include "core/job/VideoLink.h"

#include <QRegularExpression>

QStringList LinksIn(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    QStringList links;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        const QString link = NormaliseVideoLink(word);
        if (IsAcceptedVideoLink(link) && !links.contains(link))
            links << link;
    }
    return links;
}
