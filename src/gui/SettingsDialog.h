#pragma once

#include "core/LanguagePack.h"

#include <QDialog>

#include <memory>

class SettingsStore;
class Translator;
namespace Ui { class SettingsDialog; }

// The settings dialog: the completion sound, the daily update notice, the
// language and the browser whose cookies youtube-dl may use. Every change is stored the moment it is made. Its creation, and
// every language picked, applies the chosen pack's texts to the given windows
// and to itself.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(SettingsStore &store, Translator &translator, QList<QWidget *> translatedWindows,
                   QWidget *parent = nullptr);
    ~SettingsDialog() override;

    bool PlaySoundWhenDone() const;
    bool NotifyOnNewVersion() const;
    // The browser whose cookies youtube-dl uses, as youtube-dl names it; empty: none.
    QString CookiesBrowser() const;

    void InitializeLanguage();
    void FillLanguageList(const QString &folder);

    void SetLanguage();

public slots:
    void FormCreate();
    void cbLangChange();
    void CheckBox1Click();
    void cbxNotifyOnNewVersionClick();
    void cbCookiesBrowserChange();
    void btnOKClick();

private:
    std::unique_ptr<Ui::SettingsDialog> ui_;
    SettingsStore &store_;
    Translator &translator_;
    QList<QWidget *> translatedWindows_;
};
