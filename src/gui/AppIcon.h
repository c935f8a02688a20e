#pragma once

#include <QIcon>
#include <QImage>

// The application's icon: the banner's badge, an orange disc with a dark
// play sign, drawn at the given size.
QImage DrawApplicationIcon(int size);

// The icon at the usual sizes, 16 to 256 pixels.
QIcon ApplicationIcon();
