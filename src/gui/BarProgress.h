#pragma once

#include "core/base/ProgressSink.h"

#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;

// Lays the label on the bar, sized to its text and centred (halves rounded
// toward zero).
void PlaceLabelOnBar(QProgressBar *bar, QLabel *label);

// Shows the text centred on the bar.
void ShowProgressText(QProgressBar *bar, QLabel *label, const QString &text);

// The bar and its label as the place where a long step shows its progress.
// The bar is redrawn no more often than a person can see: at most about 30
// times a second, and only when the position has moved it by a pixel or a
// percent, or reached either end; the position it is told is kept all the same.
class BarProgress : public ProgressSink {
public:
    BarProgress(QProgressBar *bar, QLabel *label);
    int Maximum() const override;
    void SetMaximum(int maximum) override;
    int Position() const override;
    void SetPosition(int position) override;
    void ShowText(const QString &text) override;

private:
    bool WorthShowing(int position) const;
    void Show(int position);

    QProgressBar *bar_;
    QLabel *label_;
    int position_ = 0;
    int shown_ = 0;
    QElapsedTimer sinceShown_;
};
