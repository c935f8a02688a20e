#pragma once

#include <QString>

class QIODevice;

// Reads one value of an INI file by the rules of the system's profile reader:
// section and key names match without regard to case, blanks around the text
// are dropped, one pair of enclosing single or double quotes is dropped, and
// the text is cut to IniTextLimit characters. Only the first section with the
// name is searched. The file is UTF-16 with a byte-order mark, UTF-8 with one,
// UTF-8 without one when all of the file is UTF-8, or else 8-bit text in the
// Windows-1252 code page that packs were written in. Whatever the file holds, the result
// is a text: an unreadable file, a missing key or a line without "=" give
// the default.
QString ReadIniString(const QString &filePath, const QString &section, const QString &key, const QString &defaultValue);
// The same from an open device that can seek, read from where it stands.
QString ReadIniString(QIODevice &source, const QString &section, const QString &key, const QString &defaultValue);

inline constexpr int IniTextLimit = 2047;
