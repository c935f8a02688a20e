/*
 * Measures and paints the label's text with a QTextLayout of its own instead of QLabel's drawing.
 * The size hints and the painting share one line-breaking routine, so the height asked for at a
 * width matches the lines drawn at that width. The preferred width is settled first and the height
 * follows from it. Line breaks are converted in a copy, which leaves text() untouched.
 */
#include "gui/WrapAnywhereLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// About sixty average characters: a comfortable line for reading.
constexpr int PreferredLineCharacters = 60;

// Lays the text out in lines of the width; the height they take.
int LayOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, and so where the next one begins; the
        // height is read only after that.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so the last line is not cut: three lines of 14.4 make 43.2, which gives 44.
    return static_cast<int>(std::ceil(height));
}

// Line breaks of the text as the layout understands them; for drawing only.
QString ForLayout(const QString &text)
{
    QString laidOut = text;
    // QTextLayout handles one paragraph and does not break at a newline character, but does at a
    // line separator.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return laidOut;
}

} // namespace

WrapAnywhereLabel::WrapAnywhereLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapAnywhereLabel::PreferredWidth() const
{
    int widest = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    const int comfortable = fontMetrics().averageCharWidth() * PreferredLineCharacters;
    const QMargins margins = contentsMargins();
    // The extra pixel makes up for rounding in the measured width, which could otherwise wrap the
    // last character. With an average of 7 pixels the cap is 420: a longest line of 300 gives 301,
    // one of 900 gives 420, each plus the margins.
    return std::min(widest + 1, comfortable) + margins.left() + margins.right();
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextLayout layout(ForLayout(text()), font());
    // A width smaller than the margins would turn negative, so the lines get at least 1 pixel.
    return LayOut(layout, std::max(width - margins.left() - margins.right(), 1)) + margins.top() + margins.bottom();
}

QSize WrapAnywhereLabel::sizeHint() const
{
    const int width = PreferredWidth();
    return {width, heightForWidth(width)};
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    return sizeHint();
}

void WrapAnywhereLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(ForLayout(text()), font());
    // Laid out again for the real width, which need not be the one hinted.
    const int height = LayOut(layout, std::max(area.width(), 1));
    // Placed as the label's alignment says, vertically.
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max((area.height() - height) / 2, 0);
    else if (alignment() & Qt::AlignBottom)
        top += std::max(area.height() - height, 0);
    // Text taller than the area starts at its top, so the first lines stay visible: 60 in an area
    // of 40 gives an offset of 0, not -10.
    layout.draw(&painter, QPointF(area.left(), top));
}
