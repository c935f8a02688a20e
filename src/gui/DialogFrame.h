#pragma once

#include <QColor>
#include <QSize>

class QDialog;
class QWidget;

// A dialog of fixed client size with only a close box in its title bar, in
// the windows' font and the given background colour.
void MakeFixedDialog(QDialog *dialog, QSize clientSize, QColor background);

// Paints the widget's whole area in one colour.
void FillBackground(QWidget *widget, QColor colour);

// Colours the widget's text. (A style sheet would cut the widget off from
// its window's font.)
void SetTextColour(QWidget *widget, QColor colour);

// Places the window centred over the owner's frame.
void CentreOverWindow(QWidget *window, const QWidget *owner);

// Places the window in the middle of its screen's working area.
void CentreOnScreen(QWidget *window);
