#pragma once

#include "core/ProgressSink.h"

#include <QString>

class QLabel;
class QProgressBar;

// Lays the label on the bar, sized to its text and centred (halves rounded
// toward zero).
void PlaceLabelOnBar(QProgressBar *bar, QLabel *label);

// Shows the text centred on the bar.
void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text);


// The bar and its label as the place where a long step shows its progress.
class BarProgress : public ProgressSink {
public:
    BarProgress(QProgressBar *bar, QLabel *label) : bar_(bar), label_(label) {}
    int Maximum() const override;
    void SetMaximum(int maximum) override;
    int Position() const override;
    void SetPosition(int position) override;
    void ShowText(const QString &text) override;

private:
    QProgressBar *bar_;
    QLabel *label_;
};
