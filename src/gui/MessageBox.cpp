#include "gui/MessageBox.h"

#include "gui/WrapAnywhereLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
MessageBoxInterceptor &MessageInterceptor()
{
    static MessageBoxInterceptor interceptor;
    return interceptor;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        break;
    }
    return QMessageBox::Warning;
}
// Ctrl+C copies the message alone (a message box would add its caption and
// buttons around it), so that a path in it can be pasted where it is needed.
class CopyMessageOnly : public QObject {
public:
    CopyMessageOnly(QMessageBox *box, QString text) : QObject(box), text_(std::move(text))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
            return false;
        QGuiApplication::clipboard()->setText(text_);
        return true;
    }

private:
    QString text_;
};

// The box's own label wraps only at blanks; long paths and addresses would
// make it as wide as the screen. Ours wraps them too, and its text stays the message.
void UseWrappingLabel(QMessageBox &box, const QString &text)
{
    auto *original = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!original || !box.layout())
        return;
    auto *label = new WrapAnywhereLabel(text, &box);
    label->setAlignment(original->alignment());
    label->setContentsMargins(original->contentsMargins());
    label->setAccessibleName(text);
    // The layout item of the box's own label is ours to delete.
    delete box.layout()->replaceWidget(original, label);
    original->hide();
    original->setObjectName(QString());
    label->setObjectName(QStringLiteral("qt_msgbox_label"));
}

// The text as it is, wrapped anywhere, and copied alone by Ctrl+C.
void ShowPlainText(QMessageBox &box, const QString &text)
{
    box.setTextFormat(Qt::PlainText);
    UseWrappingLabel(box, text);
    new CopyMessageOnly(&box, text);
}
} // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor)
{
    MessageInterceptor() = std::move(interceptor);
}

namespace {
bool &OfferTaken()
{
    static bool taken = false;
    return taken;
}

// The box, with a second button for the offer when there is one: whether
// that button was pressed.
bool ShowBox(const QString &text, const QString &caption, MessageIcon icon, const QString &offer)
{
    if (MessageInterceptor()) {
        MessageInterceptor()(text, caption, icon);
        return !offer.isEmpty() && OfferTaken();
    }
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok);
    QPushButton *offered = offer.isEmpty() ? nullptr : box.addButton(offer, QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Ok);
    ShowPlainText(box, text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Raised and given the focus once shown, as MB_SETFOREGROUND does.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    return offered && box.clickedButton() == offered;
}
} // namespace

void ShowMessageBox(const QString &text, const QString &caption, MessageIcon icon)
{
    ShowBox(text, caption, icon, QString());
}

bool ShowMessageBoxWithOffer(const QString &text, const QString &caption, MessageIcon icon, const QString &offer)
{
    return ShowBox(text, caption, icon, offer);
}

namespace {
QuestionInterceptor &Questions()
{
    static QuestionInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetQuestionInterceptor(QuestionInterceptor interceptor)
{
    Questions() = std::move(interceptor);
}

namespace {
QuestionDetailsInterceptor &QuestionDetails()
{
    static QuestionDetailsInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetQuestionDetailsInterceptor(QuestionDetailsInterceptor interceptor)
{
    QuestionDetails() = std::move(interceptor);
}

int AskQuestion(const QString &text, const QString &caption, const QStringList &answers, int defaultAnswer,
                const QString &checkBox, bool *checked)
{
    if (Questions()) {
        const bool ticked = QuestionDetails() ? QuestionDetails()(defaultAnswer, checkBox) : false;
        if (!checkBox.isEmpty() && checked)
            *checked = ticked;
        return Questions()(text, answers);
    }
    QMessageBox box(QMessageBox::Question, caption, text);
    QList<QPushButton *> buttons;
    for (const QString &answer : answers)
        buttons << box.addButton(answer, QMessageBox::ActionRole);
    QCheckBox *option = nullptr;
    if (!checkBox.isEmpty() && checked) {
        option = new QCheckBox(checkBox, &box);
        option->setAccessibleName(checkBox);
        option->setChecked(*checked);
        box.setCheckBox(option);
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.value(defaultAnswer, buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    ShowPlainText(box, text);
    box.exec();
    if (option)
        *checked = option->isChecked();
    const qsizetype answer = buttons.indexOf(box.clickedButton());
    return int(answer >= 0 ? answer : answers.size() - 1);
}

void SetMessageBoxOfferTaken(bool taken)
{
    OfferTaken() = taken;
}

void ReportUnhandledError(const std::exception &error)
{
    ShowMessageBox(QString::fromUtf8(error.what()), QCoreApplication::applicationName(), MessageIcon::Error);
}
