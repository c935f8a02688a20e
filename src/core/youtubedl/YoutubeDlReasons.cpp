#include "core/youtubedl/YoutubeDlReasons.h"

#include <QStringView>

#include <algorithm>
#include <initializer_list>

namespace {

bool SaysAnyOf(const QString &reason, std::initializer_list<QStringView> signs)
{
    return std::any_of(signs.begin(), signs.end(),
                       [&reason](QStringView sign) { return reason.contains(sign, Qt::CaseInsensitive); });
}

} // namespace

bool SuggestsOutdatedYoutubeDl(const QString &reason)
{
    return SaysAnyOf(reason, {u"Unable to extract", u"confirm you're not a bot", u"confirm you\u2019re not a bot"});
}

bool WantsJsRuntime(const QString &reason)
{
    return SaysAnyOf(reason,
                     {u"JavaScript runtime", u"n challenge", u"nsig extraction", u"Signature extraction failed",
                      u"Requested format is not available", u"No video formats found"});
}

bool WantsSignIn(const QString &reason)
{
    return SaysAnyOf(reason, {u"Sign in to confirm", u"--cookies", u"cookies-from-browser"});
}
