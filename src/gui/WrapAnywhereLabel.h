#pragma once

#include <QLabel>

// A label of plain text that wraps long runs without blanks (paths,
// addresses) at any character, and words at their boundaries: the text it
// holds, reads out and gives to the clipboard stays exactly what it was given.
class WrapAnywhereLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrapAnywhereLabel(const QString &text, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int PreferredWidth() const;
};
