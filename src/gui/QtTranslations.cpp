/*
 * Swaps the translator for Qt's own texts when the language changes: the old one goes first, the
 * name is turned into a locale, and a new one is installed only if its file loads.
 */
#include "gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

QLocale LocaleNamed(const QString &languageName)
{
    if (languageName.isEmpty())
        return QLocale::c();
    for (int value = QLocale::C + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = static_cast<QLocale::Language>(value);
        const QLocale locale(language);
        // QLocale falls back to another locale for a language it has no data for; without this
        // test such a fallback could match under the wrong language.
        if (locale.language() != language)
            continue;
        if (locale.nativeLanguageName().compare(languageName, Qt::CaseInsensitive) == 0
            || QLocale::languageToString(language).compare(languageName, Qt::CaseInsensitive) == 0)
            return locale;
    }
    return QLocale::c();
}

void UseQtTranslationsFor(const QString &languageName)
{
    static std::unique_ptr<QTranslator> installed;
    // Taken out before any of the early returns, so English or an unknown name ends with no
    // translator from here.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale locale = LocaleNamed(languageName);
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return;
    // Beside the program where it ships them (Windows), else Qt's own folder.
    auto translator = std::make_unique<QTranslator>();
    const auto loadFrom = [&](const QString &folder) {
        return translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    };
    if (!loadFrom(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))
        && !loadFrom(QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator does not take ownership, so the static keeps the object alive while Qt
    // uses it.
    installed = std::move(translator);
}
