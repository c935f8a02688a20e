#pragma once

#include <QString>

class QLabel;
class QProgressBar;

// Lays the label on the bar, sized to its text and centred (halves rounded
// toward zero).
void PlaceLabelOnBar(QProgressBar *bar, QLabel *label);

// Shows the text centred on the bar.
void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text);

// "0%", "100%", or the percentage of the bar's own position and maximum with
// both byte counts: "33% [ 1 KB / 3 KB ]".
QString ProgressPercentText(int position, int maximum, qint32 received, qint32 length);
void ShowProgressPercent(QProgressBar *bar, QLabel *label, qint32 received, qint32 length);
