#pragma once

#include <QLocale>
#include <QString>

// Loads Qt's own texts (standard buttons, the folder picker) in the language
// that a language pack is named after, in that language or in English
// ("Deutsch", "German"); English when the name is none or Qt ships none.
void UseQtTranslationsFor(const QString &languageName);

// The locale that a language pack's name stands for; C when none.
QLocale LocaleNamed(const QString &languageName);
