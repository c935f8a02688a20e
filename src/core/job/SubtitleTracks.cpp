/*
 * Checks and writes fetched subtitle tracks and words the texts about them. KeepSubtitleTrack
 * refuses an unreadable body before it opens the path, so a file already there is then left
 * untouched.
 */
#include "core/job/SubtitleTracks.h"

#include "core/encoder/SubtitleCues.h"
#include "core/text/Translator.h"

#include <QFile>

Message KeepSubtitleTrack(const QByteArray &body, const SubtitleTrack &track, const VideoPart &part,
                          const QString &path)
{
    const bool webVtt = track.ext == QLatin1String("vtt");
    if (!ReadableSubtitles(body, webVtt))
        return {Texts::SubtitleUnreadable};
    const QByteArray text = part.Whole() ? body : SubtitlesOfPart(body, webVtt, part.Bounds());
    QFile file(path);
    // Opening for writing empties an existing file. A write of fewer bytes than asked counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return OutsideMessage(file.errorString());
    return {};
}

QString SubtitleTrackTitle(const SubtitleTrack &track, const Translator &translator)
{
    return track.translated ? FilledText(translator.Text(Texts::TranslatedSubtitle), {track.language}) : QString();
}

QString MissingSubtitlesText(const QList<MissingSubtitle> &missing, const Translator &translator)
{
    if (missing.isEmpty())
        return {};
    QStringList languages;
    for (const MissingSubtitle &each : missing)
        languages << FilledText(translator.Text(Texts::SubtitleLeftOutWhy), {each.language, translator.Text(each.why)});
    return FilledText(translator.Text(Texts::SubtitlesLeftOut), {languages.join(QStringLiteral(", "))});
}

int &SubtitleTimeLimitMs()
{
    // Handed out by reference, so a caller that assigns to it changes the limit for the whole
    // program; 30000 ms are 30 seconds.
    static int limit = 30000;
    return limit;
}
