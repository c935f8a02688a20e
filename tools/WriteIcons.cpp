// Writes the application's icon as PNG files at the usual sizes, for the
// desktop's icon theme: <folder>/<size>x<size>/apps/quarrivale.png.
//   WriteIcons <folder>
#include "gui/AppIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteIcons <folder>\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !DrawApplicationIcon(size).save(folder + QStringLiteral("/quarrivale.png")))
            return 1;
    }
    return 0;
}
