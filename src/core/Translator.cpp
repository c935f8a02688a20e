/*
 * Forwards a lookup to LookupLanguageText with the pack file and the text's own default.
 */
#include "core/Translator.h"

QString Translator::Text(const LanguageText &text) const
{
    return LookupLanguageText(packFile_, text.key, text.defaultText);
}
