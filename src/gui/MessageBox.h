#pragma once

#include <QString>

#include <exception>
#include <functional>

enum class MessageIcon { Warning, Information, Error };

// A message box without owner window, kept on top, with an OK button only.
// The text is always plain text.
void ShowMessageBox(const QString &text, const QString &caption, MessageIcon icon);

// The same box with a second button that offers what may mend the cause;
// whether the person took the offer.
bool ShowMessageBoxWithOffer(const QString &text, const QString &caption, MessageIcon icon, const QString &offer);

// The application's one report for a failure that no handler caught.
void ReportUnhandledError(const std::exception &error);

// Tests read the boxes instead of showing them.
using MessageBoxInterceptor = std::function<void(const QString &text, const QString &caption, MessageIcon icon)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
// Whether an intercepted box with an offer counts as the offer taken.
void SetMessageBoxOfferTaken(bool taken);
