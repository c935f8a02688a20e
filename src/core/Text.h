#pragma once

#include <QString>

// Small text helpers: times, markers, last lines, byte sizes.

int TimeToSeconds(const QString &time);
QString ExtractBetween(const QString &text, const QString &startMarker, const QString &endMarker);
QString LastLines(const QString &text, int count);
QString FormatByteSize(qint64 bytes);
