#pragma once

#include "settings/LanguagePack.h"

#include <QDialog>

#include <memory>

namespace Ui { class TFrmSettings; }

// The settings dialog: the completion sound, the daily update notice and the
// language. Every change is stored the moment it is made. It also looks up
// the texts of the chosen language pack for the whole program.
class TFrmSettings : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSettings(QWidget *parent = nullptr);
    ~TFrmSettings() override;

    Ui::TFrmSettings *ui() const { return ui_.get(); }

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
    std::unique_ptr<Ui::TFrmSettings> ui_;
};

extern TFrmSettings *FrmSettings;
