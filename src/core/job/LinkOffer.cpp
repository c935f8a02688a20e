#include "core/job/LinkOffer.h"

#include "core/job/VideoLink.h"

QString OfferedLink(const QString &offered, const QString &box, const QString &lastJobLink, bool jobRunning)
{
    const QString link = offered.trimmed();
    if (jobRunning || link.isEmpty() || link == box)
        return {};
    if (!box.isEmpty() && box != lastJobLink)
        return {};
    if (link.contains(QLatin1Char('\n')) || link.contains(QLatin1Char('\r')))
        return {};
    return IsAcceptedVideoLink(NormaliseVideoLink(link)) ? link : QString();
}
