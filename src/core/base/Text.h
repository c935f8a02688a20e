#pragma once

#include <QString>

// Small text helpers: times, markers, last lines, byte sizes.

int TimeToSeconds(const QString &time);
QString ExtractBetween(const QString &text, const QString &startMarker, const QString &endMarker);
QString LastLines(const QString &text, int count);

// Case-insensitive search in which "." also matches line breaks and "^" only
// the start of the text. Errors of the pattern give false / empty text.
bool RegexTest(const QString &text, const QString &pattern);
QString RegexGroup(const QString &text, const QString &pattern, int group);
// The names of the units of a size, as the language pack gives them.
struct SizeUnits {
    QString gigabytes = QStringLiteral("GB");
    QString megabytes = QStringLiteral("MB");
    QString kilobytes = QStringLiteral("KB");
    QString bytes = QStringLiteral("bytes");
};
QString FormatByteSize(qint64 bytes, const SizeUnits &units = {});
