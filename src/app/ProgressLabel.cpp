#include "app/ProgressLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

void PlaceLabelOnBar(QProgressBar *bar, QLabel *label)
{
    if (label->parentWidget() != bar) {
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
