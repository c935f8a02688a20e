#pragma once

#include <QString>

class QWidget;

// Sets one window text named by its key's last two parts: "Caption" alone is
// the window's title; "<control>.Caption" a label's, button's, menu's or menu
// command's text; "<control>.Hint" a control's hint. Texts are shown as plain
// text. Gives false when the window has no such control.
bool ApplyWindowText(QWidget *window, const QString &controlAndProperty, const QString &text);
