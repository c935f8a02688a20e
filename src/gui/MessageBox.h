#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

enum class MessageIcon { Warning, Information, Error };

// A message box without owner window, kept on top, with an OK button only.
// The text is always plain text.
void ShowMessageBox(const QString &text, const QString &caption, MessageIcon icon);

// The same box with a second button that offers what may mend the cause;
// whether the person took the offer.
bool ShowMessageBoxWithOffer(const QString &text, const QString &caption, MessageIcon icon, const QString &offer);

// A question with its answers as buttons, the first the default and the
// last the one that Escape and the close box give; the index of the answer.
int AskQuestion(const QString &text, const QString &caption, const QStringList &answers);

// The application's one report for a failure that no handler caught.
void ReportUnhandledError(const std::exception &error);

// Tests read the boxes instead of showing them.
using MessageBoxInterceptor = std::function<void(const QString &text, const QString &caption, MessageIcon icon)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
// Tests answer the questions: the interceptor gets the text and the answers
// and gives the index of the one taken.
using QuestionInterceptor = std::function<int(const QString &text, const QStringList &answers)>;
void SetQuestionInterceptor(QuestionInterceptor interceptor);
// Whether an intercepted box with an offer counts as the offer taken.
void SetMessageBoxOfferTaken(bool taken);
