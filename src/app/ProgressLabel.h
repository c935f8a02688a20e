#pragma once

#include <QString>

class QLabel;
class QProgressBar;

// Lays the label on the bar, sized to its text and centred (halves rounded
// toward zero).
void PlaceLabelOnBar(QProgressBar *bar, QLabel *label);

// Shows the text centred on the bar.
void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text);
