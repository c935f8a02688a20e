#pragma once

#include "core/text/LanguagePack.h"
#include "core/text/StepOutcome.h"

#include <QString>

// Looks up the texts meant for translation in the chosen language pack. The
// pack is read anew at each lookup, so an edited pack counts at once.
class Translator {
public:
    // The text in the chosen language; its built-in English text when no pack
    // is chosen, the pack is missing, or it lacks the key.
    QString Text(const LanguageText &text) const;
    QString Text(const Message &message) const;
    // What a failed step tells the person; empty for any other end.
    QString Text(const StepOutcome &outcome) const;

    // The full path of the chosen pack; a path that names no file means that
    // every text is its built-in default.
    QString PackFile() const { return packFile_; }
    void UsePackFile(const QString &path) { packFile_ = path; }

private:
    QString packFile_;
};
