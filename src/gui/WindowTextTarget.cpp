/*
 * Turns a key such as "okButton.Caption" into one setter call on a live window. The last dot
 * splits the control's object name from the property, the control is looked up by that name below
 * the window, and its class decides which setter receives the text. Entries of a combo box can be
 * set as well as titles, captions and hints. When the answer is false, nothing has been changed.
 */
#include "gui/WindowTextTarget.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>

namespace {
const QString CaptionProperty = QStringLiteral("Caption");
const QString HintProperty = QStringLiteral("Hint");

// A hint that looks like markup would be shown as rich text; an escaped
// paragraph shows it as it is.
QString PlainHint(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

bool SetCaption(QObject *control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // QLabel guesses the format by default, so a translation holding tags would be rendered as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        // Labels grow with a longer translation, as self-sizing labels do.
        const int textWidth = label->fontMetrics().horizontalAdvance(text);
        // Only widens: a label 80 wide with a text of 95 becomes 95, and a shorter text later
        // leaves it there.
        if (textWidth > label->width())
            label->resize(textWidth, label->height());
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (auto *menu = qobject_cast<QMenu *>(control)) {
        menu->setTitle(text);
    } else if (auto *action = qobject_cast<QAction *>(control)) {
        action->setText(text);
    } else {
        return false;
    }
    return true;
}
} // namespace

bool ApplyWindowText(QWidget *window, const QString &controlAndProperty, const QString &text)
{
    if (!window)
        return false;
    if (controlAndProperty == CaptionProperty) {
        window->setWindowTitle(text);
        return true;
    }
    // No dot gives -1 and a leading dot gives 0; both leave no control name to look for.
    const qsizetype dot = controlAndProperty.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    const QString controlName = controlAndProperty.left(dot);
    const QString property = controlAndProperty.mid(dot + 1);
    QObject *control = window->findChild<QObject *>(controlName);
    if (!control)
        return false;
    if (property == CaptionProperty)
        return SetCaption(control, text);
    // "Item<n>": the text of a list's entry n.
    if (auto *list = qobject_cast<QComboBox *>(control); list && property.startsWith(QLatin1String("Item"))) {
        // "Item2" names the third entry; "Item" alone or "Itemx" fails the conversion.
        bool ok = false;
        const int index = property.mid(4).toInt(&ok);
        if (!ok || index < 0 || index >= list->count())
            return false;
        list->setItemText(index, text);
        return true;
    }
    if (property == HintProperty) {
        // A QAction is no widget, so a hint for a menu command gives false.
        auto *widget = qobject_cast<QWidget *>(control);
        if (widget)
            widget->setToolTip(PlainHint(text));
        return widget != nullptr;
    }
    return false;
}
