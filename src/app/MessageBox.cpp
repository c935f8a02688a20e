/*
 * Shows a modal message box, or hands its text, caption and icon to an interceptor when one is
 * set, in which case no window opens.
 */
#include "app/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
MessageBoxInterceptor &Interceptor()
{
    // Built on first use, so it exists even when called during another file's static
    // initialisation.
    static MessageBoxInterceptor interceptor;
    return interceptor;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: break;
    }
    return QMessageBox::Warning;
}
} // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor)
{
    Interceptor() = std::move(interceptor);
}

void ShowMessageBox(const QString &text, const QString &caption, MessageIcon icon)
{
    if (Interceptor()) {
        Interceptor()(text, caption, icon);
        return;
    }
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok);
    // Without this, Qt may take a message that contains tags for rich text and render it.
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.activateWindow();
    box.exec();
}

void ReportUnhandledError(const std::exception &error)
{
    ShowMessageBox(QString::fromUtf8(error.what()), QCoreApplication::applicationName(), MessageIcon::Error);
}
