#pragma once

#include "core/LanguagePack.h"

#include <QDialog>

#include <memory>

namespace Ui { class SettingsDialog; }

// The settings dialog: the completion sound, the daily update notice and the
// language. Every change is stored the moment it is made. It also looks up
// the texts of the chosen language pack for the whole program.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    Ui::SettingsDialog *ui() const { return ui_.get(); }

    void InitializeLanguage();
    void FillLanguageList(const QString &folder);

    QString SetLanguageVar(const QString &sKeyName, const QString &sDefault) const;
    QString SetLanguageVar(const LanguageText &text) const;
    void SetLanguage();

public slots:
    void FormCreate();
    void cbLangChange();
    void CheckBox1Click();
    void cbxNotifyOnNewVersionClick();
    void btnOKClick();

private:
    std::unique_ptr<Ui::SettingsDialog> ui_;
};

extern SettingsDialog *FrmSettings;
