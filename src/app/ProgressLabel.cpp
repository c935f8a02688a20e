/*
 * Keeps a label centred on a progress bar and words the percentage it shows. Each new text goes
 * through PlaceLabelOnBar, because the label's size and place depend on it.
 */
#include "app/ProgressLabel.h"

#include "util/uFunctions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

void PlaceLabelOnBar(QProgressBar *bar, QLabel *label)
{
    if (label->parentWidget() != bar) {
        // setParent hides a widget, so the label's own state is kept and put back; isHidden,
        // unlike isVisible, does not depend on the parent being shown.
        const bool wasShown = !label->isHidden();
        label->setParent(bar);
        label->setVisible(wasShown);
    }
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
    label->move(bar->width() / 2 - label->width() / 2, bar->height() / 2 - label->height() / 2);
}

void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text)
{
    label->setText(text);
    PlaceLabelOnBar(bar, label);
}

QString ProgressPercentText(int position, int maximum, qint32 received, qint32 length)
{
    // Also keeps a zero maximum away from the division below.
    if (maximum == 0 || position == 0)
        return QStringLiteral("0%");
    if (position == maximum)
        return QStringLiteral("100%");
    // The cast cuts the fraction off: position 299 of 300 gives 99.67, shown as 99%.
    const int percent = static_cast<int>(100.0 / maximum * position);
    return QStringLiteral("%1% [ %2 / %3 ]").arg(percent).arg(FormatByteSize(received), FormatByteSize(length));
}

void ShowProgressPercent(QProgressBar *bar, QLabel *label, qint32 received, qint32 length)
{
    ShowProgressText(bar, label, ProgressPercentText(bar->value(), bar->maximum(), received, length));
}
