/*
 * Turns language keys, messages and step outcomes into the text that is shown, each overload
 * building on the simpler one before it.
 */
#include "core/text/Translator.h"

QString Translator::Text(const LanguageText &text) const
{
    return LookupLanguageText(packFile_, text.key, text.defaultText);
}

QString Translator::Text(const Message &message) const
{
    return FilledText(Text(message.text), message.arguments);
}

QString Translator::Text(const StepOutcome &outcome) const
{
    if (!outcome.Failed())
        return {};
    QString text = Text(outcome.reason);
    if (!outcome.sentence)
        text = Text(Texts::ErrorPrefix) + QLatin1Char(' ') + text;
    // Advice and the note on the second try each become a paragraph of their own, in this order.
    if (!outcome.advice.IsEmpty())
        text += QStringLiteral("\n\n") + Text(outcome.advice);
    if (outcome.newestTried)
        text += QStringLiteral("\n\n") + Text(Texts::NewestYoutubeDlTried);
    return text;
}
