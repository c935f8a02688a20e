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

// A question with its answers as buttons, the first the default unless
// another is named, and the last the one that Escape and the close box give;
// the index of the answer. With a check box's text, the box shows below the
// text, ticked as checked says, and checked tells how it was left.
int AskQuestion(const QString &text, const QString &caption, const QStringList &answers, int defaultAnswer = 0,
                const QString &checkBox = {}, bool *checked = nullptr);

// The application's one report for a failure that no handler caught.
void ReportUnhandledError(const std::exception &error);

// Tests read the boxes instead of showing them.
using MessageBoxInterceptor = std::function<void(const QString &text, const QString &caption, MessageIcon icon)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
// Tests answer the questions: the interceptor gets the text and the answers
// and gives the index of the one taken.
using QuestionInterceptor = std::function<int(const QString &text, const QStringList &answers)>;
void SetQuestionInterceptor(QuestionInterceptor interceptor);
// ... and see the rest of each question: its default answer and its check
// box's text (empty: none); whether that box is left ticked.
using QuestionDetailsInterceptor = std::function<bool(int defaultAnswer, const QString &checkBox)>;
void SetQuestionDetailsInterceptor(QuestionDetailsInterceptor interceptor);
// Whether an intercepted box with an offer counts as the offer taken.
void SetMessageBoxOfferTaken(bool taken);
