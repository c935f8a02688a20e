/*
 * Builds FFmpeg argument lists that put subtitles inside a copy of the media file or turn one into
 * a SubRip file beside it. The profile's extension decides the codec, the kind of language code,
 * the key of the title and the muxer. An empty codec from EmbeddedSubtitleCodec marks a profile
 * whose subtitles stay outside, so SubtitleEmbeddingArguments needs a profile that gets a codec.
 */
#include "core/encoder/SubtitleArguments.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// The muxer FFmpeg writes the profile's container with.
QString MuxerOf(const OutputProfile &profile)
{
    // mp4 and webm are muxer names as well as extensions; mkv is not.
    if (profile.extension == QLatin1String("mkv"))
        return QStringLiteral("matroska");
    return profile.extension;
}

// The demuxer of a fetched subtitle file, by its extension: never guessed
// from its content.
QStringList SubtitleInput(const QString &path)
{
    return {QStringLiteral("-f"),
            path.endsWith(QLatin1String(".srt")) ? QStringLiteral("srt") : QStringLiteral("webvtt"),
            QStringLiteral("-i"), path};
}

} // namespace

QString EmbeddedSubtitleCodec(const OutputProfile &profile)
{
    if (profile.IsAudio())
        return {};
    if (profile.extension == QLatin1String("mp4"))
        return QStringLiteral("mov_text");
    if (profile.extension == QLatin1String("mkv"))
        return QStringLiteral("srt");
    if (profile.extension == QLatin1String("webm"))
        return QStringLiteral("webvtt");
    return {};
}

QString SubtitleLanguageCode(const QString &language, const OutputProfile &profile)
{
    // The region or script is cut off first: "en-GB" and "en_GB" both become "en".
    const QLocale::Language known = QLocale::codeToLanguage(language.section(u'-', 0, 0).section(u'_', 0, 0));
    if (known == QLocale::AnyLanguage || known == QLocale::C)
        return QStringLiteral("und");
    // The two code sets differ for some languages: "de" gives "deu" in MP4 and "ger" in Matroska.
    const QString code = QLocale::languageToCode(
        known, profile.extension == QLatin1String("mp4") ? QLocale::ISO639Part2T : QLocale::ISO639Part2B);
    return code.size() == 3 ? code : QStringLiteral("und");
}

QStringList SubtitleEmbeddingArguments(const OutputProfile &profile, const QString &media,
                                       const QList<SubtitleFile> &subtitles, const QString &destination)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-i"), media};
    for (const SubtitleFile &subtitle : subtitles)
        arguments << SubtitleInput(subtitle.path);
    arguments << QStringLiteral("-map") << QStringLiteral("0");
    // Input 0 is the media file, so subtitle i is input i + 1.
    for (qsizetype i = 0; i < subtitles.size(); ++i)
        arguments << QStringLiteral("-map") << QString::number(i + 1) + QStringLiteral(":s:0");
    // The codec for subtitles has to follow the general copy, since FFmpeg takes the last option
    // that matches a stream.
    arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-c:s")
              << EmbeddedSubtitleCodec(profile);
    for (qsizetype i = 0; i < subtitles.size(); ++i) {
        arguments << QStringLiteral("-metadata:s:s:%1").arg(i)
                  << QStringLiteral("language=") + SubtitleLanguageCode(subtitles[i].language, profile);
        if (subtitles[i].title.isEmpty())
            continue;
        // MP4 keeps a track's title as its handler's name.
        arguments << QStringLiteral("-metadata:s:s:%1").arg(i)
                  << (profile.extension == QLatin1String("mp4") ? QStringLiteral("handler_name=")
                                                                : QStringLiteral("title="))
                + subtitles[i].title;
    }
    // Naming the muxer keeps FFmpeg from choosing one by the destination's ending.
    arguments << QStringLiteral("-f") << MuxerOf(profile) << destination;
    return arguments;
}

QStringList SubRipArguments(const QString &subtitle, const QString &destination)
{
    return QStringList{QStringLiteral("-y")} + SubtitleInput(subtitle)
        + QStringList{QStringLiteral("-f"), QStringLiteral("srt"), destination};
}

QString SubRipPathBeside(const QString &result, const QString &language)
{
    const QFileInfo file(result);
    // Just the last extension goes: "My.Film.mp4" with "de" gives "My.Film.de.srt".
    return file.path() + u'/' + file.completeBaseName() + u'.' + language + QStringLiteral(".srt");
}
