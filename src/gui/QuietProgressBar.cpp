#include "gui/QuietProgressBar.h"

#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>

namespace {

// The window's own style, except that a bar without a range is drawn as an
// empty one: the style then never sees an indeterminate bar, so it neither
// draws nor animates the busy indicator.
class EmptyWhenUnknownStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        if (bar && bar->minimum == 0 && bar->maximum == 0) {
            QStyleOptionProgressBar empty(*bar);
            empty.maximum = 1;
            empty.progress = 0;
            QProxyStyle::drawControl(element, &empty, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void ShowEmptyWhenUnknown(QProgressBar *bar)
{
    auto *style = new EmptyWhenUnknownStyle;
    style->setParent(bar);
    bar->setStyle(style);
}
