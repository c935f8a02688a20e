#include "core/youtubedl/SubtitleChoice.h"

namespace {

// The offered track of the language and kind: the exact language first,
// then a regional form of it; null when none.
const SubtitleTrack *TrackOf(const QList<SubtitleTrack> &offered, const QString &language, bool automatic,
                             bool translated = false)
{
    const SubtitleTrack *regional = nullptr;
    for (const SubtitleTrack &track : offered) {
        if (track.automatic != automatic || track.translated != translated)
            continue;
        if (track.language.compare(language, Qt::CaseInsensitive) == 0)
            return &track;
        if (!regional && track.language.startsWith(language + u'-', Qt::CaseInsensitive))
            regional = &track;
    }
    return regional;
}

} // namespace

QList<SubtitleTrack> ChooseSubtitles(const QList<SubtitleTrack> &offered, SubtitleKind kind,
                                     const QStringList &languages)
{
    QList<SubtitleTrack> chosen;
    if (kind == SubtitleKind::None)
        return chosen;
    QStringList taken;
    for (const QString &language : languages) {
        if (language.isEmpty() || taken.contains(language, Qt::CaseInsensitive))
            continue;
        taken << language;
        const SubtitleTrack *track = TrackOf(offered, language, false);
        if (!track && kind == SubtitleKind::OwnElseAutomatic)
            track = TrackOf(offered, language, true);
        if (track)
            chosen << *track;
    }
    // The service refuses most requests for translations, and they are
    // seldom good: only when nothing else is there.
    if (chosen.isEmpty() && kind == SubtitleKind::OwnElseAutomatic) {
        for (const QString &language : std::as_const(taken)) {
            if (const SubtitleTrack *track = TrackOf(offered, language, true, true)) {
                chosen << *track;
                break;
            }
        }
    }
    return chosen;
}
