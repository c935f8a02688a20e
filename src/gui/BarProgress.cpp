/*
 * Shows the progress of a long step on a bar with a text label laid over it, while sparing
 * redraws. BarProgress keeps two numbers: the position it was told and the value the bar really
 * holds. SetPosition stores the first each time and lets WorthShowing decide whether Show passes
 * it on. A difference between the bar and the second number means that other code moved the bar.
 */
#include "gui/BarProgress.h"

#include "core/base/ProgressPercent.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

void PlaceLabelOnBar(QProgressBar *bar, QLabel *label)
{
    if (label->parentWidget() != bar) {
        // Changing the parent hides a widget, so its own hidden state is read before and put back
        // after.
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

namespace {
constexpr qint64 RedrawIntervalMs = 33;
} // namespace

BarProgress::BarProgress(QProgressBar *bar, QLabel *label) : bar_(bar), label_(label)
{
    position_ = shown_ = bar_->value();
    sinceShown_.start();
}

int BarProgress::Maximum() const
{
    return bar_->maximum();
}

void BarProgress::SetMaximum(int maximum)
{
    bar_->setMaximum(maximum);
    // A new maximum can reset the bar's value, so the kept position is shown again at once,
    // without the redraw check.
    Show(position_);
}

int BarProgress::Position() const
{
    // Someone else moved the bar: that is where it stands now.
    return bar_->value() == shown_ ? position_ : bar_->value();
}

void BarProgress::SetPosition(int position)
{
    // After a move from elsewhere, the comparison must start from what the bar shows now.
    if (bar_->value() != shown_)
        shown_ = bar_->value();
    position_ = position;
    if (WorthShowing(position))
        Show(position);
}

bool BarProgress::WorthShowing(int position) const
{
    const int maximum = bar_->maximum();
    if (position == shown_)
        return false;
    // Both ends are shown without waiting for the interval. This also keeps a maximum of 0 from
    // reaching the division below, as any position then returns here.
    if (position <= 0 || position >= maximum)
        return true;
    if (sinceShown_.elapsed() < RedrawIntervalMs)
        return false;
    // Widened to 64 bits so that the product cannot overflow. With maximum 1000 and width 200,
    // going from 500 to 504 stays at pixel 100 and 50 percent and is skipped; 505 gives pixel 101
    // and is drawn.
    const auto scaled = [maximum](int value, qint64 scale) { return qint64(value) * scale / maximum; };
    return scaled(position, bar_->width()) != scaled(shown_, bar_->width())
        || scaled(position, 100) != scaled(shown_, 100);
}

void BarProgress::Show(int position)
{
    bar_->setValue(position);
    // Read back because the bar ignores a value outside its range; storing the requested one would
    // look like a move by other code.
    shown_ = bar_->value();
    sinceShown_.restart();
}

void BarProgress::ShowText(const QString &text)
{
    ShowProgressText(bar_, label_, text);
}
