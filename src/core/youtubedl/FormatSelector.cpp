#include "core/youtubedl/FormatSelector.h"

#include "core/encoder/OutputProfiles.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const OutputProfile *ProfileAt(int profileIndex)
{
    const auto profiles = OutputProfiles();
    if (profileIndex < 0 || profileIndex >= static_cast<int>(profiles.size()))
        return nullptr;
    return &profiles[static_cast<std::size_t>(profileIndex)];
}

} // namespace

bool IsAudioProfile(int profileIndex)
{
    const OutputProfile *profile = ProfileAt(profileIndex);
    if (!profile)
        return false;
    static const QStringList audioExtensions = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("ogg"),
                                                QStringLiteral("wav"), QStringLiteral("wma")};
    return audioExtensions.contains(QString::fromUtf16(profile->extension));
}

int ProfilePictureHeight(int profileIndex)
{
    const OutputProfile *profile = ProfileAt(profileIndex);
    if (!profile)
        return 0;
    const QString arguments = QString::fromUtf16(profile->suffix);
    static const QRegularExpression size(QStringLiteral("-s (\\d+)[x\\x{00D7}](\\d+)"));
    if (const QRegularExpressionMatch match = size.match(arguments); match.hasMatch())
        return match.captured(2).toInt();
    static const QRegularExpression named(QStringLiteral("-s hd(\\d+)"));
    if (const QRegularExpressionMatch match = named.match(arguments); match.hasMatch())
        return match.captured(1).toInt();
    static const QRegularExpression scale(QStringLiteral("scale=(\\d+):(\\d+)"));
    if (const QRegularExpressionMatch match = scale.match(arguments); match.hasMatch())
        return match.captured(2).toInt();
    static const QRegularExpression target(QStringLiteral("-target (ntsc|pal)-(dvd|svcd|vcd)"));
    if (const QRegularExpressionMatch match = target.match(arguments); match.hasMatch()) {
        const bool ntsc = match.captured(1) == QLatin1String("ntsc");
        if (match.captured(2) == QLatin1String("vcd"))
            return ntsc ? 240 : 288;
        return ntsc ? 480 : 576;
    }
    return 0;
}

QString FormatSortFor(int profileIndex)
{
    if (IsAudioProfile(profileIndex))
        return {};
    const int height = ProfilePictureHeight(profileIndex);
    return height > 0 ? QStringLiteral("res:%1,proto").arg(height) : QStringLiteral("res,proto");
}

QString FormatSelectorFor(int profileIndex)
{
    if (IsAudioProfile(profileIndex))
        return QStringLiteral("bestaudio/best");
    const int height = ProfilePictureHeight(profileIndex);
    if (height <= 0)
        return QStringLiteral("bestvideo*+bestaudio/best");
    return QStringLiteral("bestvideo*[height<=%1]+bestaudio/best[height<=%1]/best").arg(height);
}
