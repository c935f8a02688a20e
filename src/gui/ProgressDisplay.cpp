/*
 * Keeps a text centred over a progress bar and lets a long step drive both through BarProgress,
 * which passes numbers straight to the bar and text through ShowProgressText.
 */
#include "gui/ProgressDisplay.h"

#include "core/ProgressPercent.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

void PlaceLabelOnBar(QProgressBar *bar, QLabel *label)
{
    if (label->parentWidget() != bar) {
        // setParent hides a widget, so its shown state is read first and given back afterwards.
        const bool wasShown = !label->isHidden();
        label->setParent(bar);
        label->setVisible(wasShown);
    }
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
    // A bar 101 wide and a label 40 wide give 50 - 20 = 30.
    label->move(bar->width() / 2 - label->width() / 2, bar->height() / 2 - label->height() / 2);
}

void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text)
{
    label->setText(text);
    PlaceLabelOnBar(bar, label);
}


int BarProgress::Maximum() const
{
    return bar_->maximum();
}

void BarProgress::SetMaximum(int maximum)
{
    bar_->setMaximum(maximum);
}

int BarProgress::Position() const
{
    return bar_->value();
}

void BarProgress::SetPosition(int position)
{
    bar_->setValue(position);
}

void BarProgress::ShowText(const QString &text)
{
    ShowProgressText(bar_, label_, text);
}
