#include "core/youtubedl/FormatSelector.h"

#include "core/encoder/OutputProfiles.h"

QString FormatSortFor(const OutputProfile &profile)
{
    if (profile.IsAudio())
        return {};
    return profile.pictureHeight > 0 ? QStringLiteral("res:%1,proto").arg(profile.pictureHeight)
                                     : QStringLiteral("res,proto");
}

QString FormatSelectorFor(const OutputProfile &profile)
{
    if (profile.IsAudio())
        return QStringLiteral("bestaudio/best");
    if (profile.pictureHeight <= 0)
        return QStringLiteral("bestvideo*+bestaudio/best");
    return QStringLiteral("bestvideo*[height<=%1]+bestaudio/best[height<=%1]/best").arg(profile.pictureHeight);
}
