/*
 * Helpers that set a widget's frame, colours and position. The colour functions change one role in
 * a copy of the palette and set it back, so the other roles stay; the centring functions work on
 * outer frames, not client areas.
 */
#include "gui/DialogFrame.h"

#include "gui/FormFont.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

void MakeFixedDialog(QDialog *dialog, QSize clientSize, QColor background)
{
    // This replaces all earlier flags and hides a visible dialog, so it belongs before showing.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setFont(FormFont());
    dialog->setFixedSize(clientSize);
    FillBackground(dialog, background);
}

void FillBackground(QWidget *widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this a child widget would not paint the new colour itself.
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget *widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void CentreOverWindow(QWidget *window, const QWidget *owner)
{
    const QRect ownerFrame = owner->frameGeometry();
    QSize size = window->frameGeometry().size();
    // Before its first showing a window has no frame yet; it will get one like the owner's.
    if (!window->isVisible() && size == window->size())
        size += ownerFrame.size() - owner->size();
    // An owner at 100, 608 wide, puts a 300 wide window at 100 + 154 = 254.
    window->move(ownerFrame.left() + (ownerFrame.width() - size.width()) / 2,
                 ownerFrame.top() + (ownerFrame.height() - size.height()) / 2);
}

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The area need not start at zero, beside a task bar or on a second screen, so its corner is
    // added below.
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}
