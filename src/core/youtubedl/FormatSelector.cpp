/*
 * Builds the two youtube-dl option texts that decide what is fetched: one limits the formats, the
 * other orders those left. In both, a pictureHeight of 0 or less means no height limit.
 */
#include "core/youtubedl/FormatSelector.h"

#include "core/encoder/OutputProfiles.h"

#include <QStringList>

QString FormatSortFor(const OutputProfile &profile, bool alwaysEncode)
{
    // A 720-line picture profile that copies H.264 and AAC gives
    // "res:720,proto,vcodec:h264,acodec:aac"; with alwaysEncode it is just "res:720,proto".
    QStringList fields;
    if (!profile.IsAudio()) {
        fields << (profile.pictureHeight > 0 ? QStringLiteral("res:%1").arg(profile.pictureHeight)
                                             : QStringLiteral("res"))
               << QStringLiteral("proto");
    }
    // Only the codecs the service offers: preferring one it never has would
    // rank the lesser ones before the best.
    if (!alwaysEncode && !profile.IsAudio() && profile.copy.pictureCodec == QLatin1String("h264"))
        fields << QStringLiteral("vcodec:h264");
    if (!alwaysEncode && profile.copy.soundCodec == QLatin1String("aac"))
        fields << QStringLiteral("acodec:aac");
    return fields.join(QLatin1Char(','));
}

QString FormatSelectorFor(const OutputProfile &profile)
{
    if (profile.IsAudio())
        return QStringLiteral("bestaudio/best");
    if (profile.pictureHeight <= 0)
        return QStringLiteral("bestvideo*+bestaudio/best");
    return QStringLiteral("bestvideo*[height<=%1]+bestaudio/best[height<=%1]/best").arg(profile.pictureHeight);
}
