#include "gui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The badge's colours on the banner.
const QColor BadgeOrange(255, 176, 59);
const QColor BadgeDark(18, 32, 52);
} // namespace

QImage DrawApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal centre = size / 2.0;
    const qreal radius = size / 2.0 - std::max(size / 32.0, 0.5);
    painter.setBrush(BadgeOrange);
    painter.drawEllipse(QPointF(centre, centre), radius, radius);
    // The play sign as it sits in the badge: its left edge a little left of
    // the centre, its tip toward the right.
    QPainterPath play;
    play.moveTo(centre - 0.30 * radius, centre - 0.48 * radius);
    play.lineTo(centre - 0.30 * radius, centre + 0.48 * radius);
    play.lineTo(centre + 0.50 * radius, centre);
    play.closeSubpath();
    painter.setBrush(BadgeDark);
    painter.drawPath(play);
    return image;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(size)));
    return icon;
}
