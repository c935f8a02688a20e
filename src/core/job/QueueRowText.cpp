/*
 * Builds the line shown for one queued video: its title or link, a dash, and its state in the
 * translator's words. The percentage counts only while the video is downloading or converting; the
 * other states ignore it.
 */
#include "core/job/QueueRowText.h"

#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"

#include <QFileInfo>

namespace {
QString StateText(const QueueEntry &entry, int percent, const Translator &translator)
{
    const QStringList percentage{QString::number(percent)};
    switch (entry.state) {
    case QueueState::Waiting:
        return translator.Text(Texts::QueueWaiting);
    case QueueState::Downloading:
        return FilledText(translator.Text(Texts::QueueDownloading), percentage);
    case QueueState::Converting:
        return FilledText(translator.Text(Texts::QueueConverting), percentage);
    case QueueState::Saved:
        return entry.renamed ? FilledText(translator.Text(Texts::QueueSavedAs), {QFileInfo(entry.result).fileName()})
                             : translator.Text(Texts::QueueSaved);
    case QueueState::Failed:
        // simplified() turns line breaks and runs of blanks into single blanks, so a reason of
        // several lines still fits one row.
        return FilledText(translator.Text(Texts::QueueFailed), {entry.reason.simplified()});
    case QueueState::Stopped:
        // Leaves the switch for the return below, which also gives a text to a value outside the
        // enum.
        break;
    }
    return translator.Text(Texts::QueueStopped);
}
} // namespace

QString QueueRowText(const QueueEntry &entry, int percent, const Translator &translator)
{
    const QString title = entry.title.isEmpty() ? entry.link : entry.title;
    return title + QStringLiteral(" \u2014 ") + StateText(entry, percent, translator);
}
