#include "gui/FormFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
// Wine's metric-compatible Tahoma, where installed but not registered. Only
// its regular face: Wine's "bold" face has the regular strokes, only spaced
// wider, so bold text looked regular. Without a bold face the font engine
// draws bold text with heavier strokes itself.
const QString WineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");

void RegisterTahomaOnce()
{
    static const bool done = [] {
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
            QFontDatabase::addApplicationFont(WineTahoma);
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

QFont FormFont()
{
    RegisterTahomaOnce();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
