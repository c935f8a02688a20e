#pragma once

#include <QString>

class QIODevice;

// Copies one file of a zip archive (stored or deflated, as release archives
// are) to out: the entry named exactly name, at most maxSize bytes, its CRC
// checked. False for anything else: no such entry, an encrypted or ZIP64
// archive, a damaged one, or an entry larger than maxSize.
bool ExtractZipEntry(QIODevice &zip, const QString &name, QIODevice &out, qint64 maxSize);
