#include "core/job/LinkOffer.h"

#include "core/job/LinkList.h"
#include "core/job/VideoLink.h"

#include <algorithm>

QString OfferedLink(const QString &offered, const QString &box, const QString &lastJobLink, bool jobRunning)
{
    const QString link = offered.trimmed();
    if (jobRunning || link.isEmpty() || link == box)
        return {};
    if (!box.isEmpty() && box != lastJobLink)
        return {};
    // Several links, and nothing but links, are taken together, one a line
    // given as one a blank.
    const QStringList words = WordsIn(link);
    if (words.size() > 1) {
        const QStringList links = AddressesOf(LinksIn(link));
        const bool onlyLinks =
            std::all_of(words.begin(), words.end(), [](const QString &word) { return ClassifyLink(word).accepted; });
        return onlyLinks && links.size() > 1 ? links.join(QLatin1Char(' ')) : QString();
    }
    return ClassifyLink(link).accepted ? link : QString();
}
