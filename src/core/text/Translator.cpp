#include "core/text/Translator.h"

QString Translator::Text(const LanguageText &text) const
{
    return LookupLanguageText(packFile_, text.key, text.defaultText);
}

QString Translator::Text(const Message &message) const
{
    return FilledText(Text(message.text), message.arguments);
}
