#include "gui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
MessageBoxInterceptor &Interceptor()
{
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
// Longest run of characters without a place to break the line.
constexpr int LongestUnbrokenRun = 24;

// The text with invisible break opportunities in long runs without blanks
// (paths, addresses), after separators or else every few characters, so that
// the box wraps the text at a sensible width instead of growing to the
// screen's width with words running off its edge.
QString WithBreakOpportunities(const QString &text)
{
    static const QString separators = QStringLiteral("/\\-_.,:;=&?");
    const QChar zeroWidthSpace(0x200B);
    QString wrapped;
    int run = 0;
    for (const QChar c : text) {
        wrapped += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        ++run;
        if (c.isHighSurrogate())
            continue;
        if (run >= LongestUnbrokenRun || (run >= 8 && separators.contains(c))) {
            wrapped += zeroWidthSpace;
            run = 0;
        }
    }
    return wrapped;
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
    QMessageBox box(ToQtIcon(icon), caption, WithBreakOpportunities(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Raised and given the focus once shown, as MB_SETFOREGROUND does.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
}

void ReportUnhandledError(const std::exception &error)
{
    ShowMessageBox(QString::fromUtf8(error.what()), QCoreApplication::applicationName(), MessageIcon::Error);
}
