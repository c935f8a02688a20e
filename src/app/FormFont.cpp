/*
 * Builds the 11-pixel Tahoma font, first adding font files from disk when the font database lists
 * no such family.
 */
#include "app/FormFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
// Wine's metric-compatible Tahoma, where installed but not registered.
const QStringList TahomaFiles = {
    QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
    QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"),
};

void RegisterTahomaOnce()
{
    // The initialiser of a local static runs once, on the first call, so later calls skip the
    // family search and never add the files twice.
    static const bool done = [] {
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
            for (const QString &file : TahomaFiles)
                QFontDatabase::addApplicationFont(file);
        }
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
