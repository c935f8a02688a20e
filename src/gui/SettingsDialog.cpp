#include "gui/SettingsDialog.h"

#include "ui_SettingsDialog.h"

#include "gui/DialogFrame.h"
#include "gui/MessageBox.h"
#include "gui/QtTranslations.h"
#include "gui/MainWindow.h"
#include "gui/WindowTextTarget.h"
#include "core/SettingsStore.h"
#include "gui/UpdateNotice.h"

SettingsDialog *FrmSettings = nullptr;

namespace {
const QString LanguageValue = QStringLiteral("cbLang");
const QString SoundValue = QStringLiteral("CheckBox1");
const QString NoticeValue = QStringLiteral("cbxNotifyOnNewVersion");
const QString DefaultLanguage = QStringLiteral("English");

// The settings dialog itself is passed in: at start-up its texts are set
// while it is still being created.
QWidget *WindowNamed(const QString &name, QWidget *settingsDialog)
{
    if (name == QLatin1String("Form1"))
        return Form1;
    if (name == QLatin1String("FrmSettings"))
        return settingsDialog;
    if (name == QLatin1String("FrmUpdate2"))
        return FrmUpdate2;
    return nullptr;
}
} // namespace

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>())
{
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(476, 270), QColor(252, 252, 252));
    FillBackground(ui_->Panel1, QColor(238, 238, 238));
    ui_->Label1->setTextFormat(Qt::PlainText);
    ui_->cbLang->setCurrentIndex(-1);
    try {
        FormCreate();
    } catch (const std::exception &error) {
        ReportUnhandledError(error);
    }
    connect(ui_->cbLang, &QComboBox::activated, this, &SettingsDialog::cbLangChange);
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, &SettingsDialog::CheckBox1Click);
    connect(ui_->cbxNotifyOnNewVersion, &QCheckBox::clicked, this, &SettingsDialog::cbxNotifyOnNewVersionClick);
    connect(ui_->btnOK, &QPushButton::clicked, this, &SettingsDialog::btnOKClick);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::FormCreate()
{
    InitializeLanguage();
    if (RegValueExists(HKEY_CURRENT_USER_ROOT, SettingsKey, SoundValue))
        ui_->CheckBox1->setChecked(RegReadBool(HKEY_CURRENT_USER_ROOT, SettingsKey, SoundValue));
    if (RegValueExists(HKEY_CURRENT_USER_ROOT, SettingsKey, NoticeValue))
        ui_->cbxNotifyOnNewVersion->setChecked(RegReadBool(HKEY_CURRENT_USER_ROOT, SettingsKey, NoticeValue));
}

void SettingsDialog::InitializeLanguage()
{
    FillLanguageList(LanguageFolder());

    QString wanted = DefaultLanguage;
    if (RegValueExists(HKEY_CURRENT_USER_ROOT, SettingsKey, LanguageValue)) {
        const QString stored = RegReadString(HKEY_CURRENT_USER_ROOT, SettingsKey, LanguageValue);
        if (!stored.isEmpty())
            wanted = stored;
    }
    int selected = -1;
    for (int i = 0; i < ui_->cbLang->count(); ++i) {
        if (ui_->cbLang->itemText(i) == wanted)
            selected = i;
    }
    ui_->cbLang->setCurrentIndex(selected);
    cbLangChange();
}

void SettingsDialog::FillLanguageList(const QString &folder)
{
    const int selected = ui_->cbLang->currentIndex();
    ui_->cbLang->addItems(LanguagePackNames(folder));
    // Adding to an empty list would select its first entry.
    ui_->cbLang->setCurrentIndex(selected);
}

QString SettingsDialog::SetLanguageVar(const QString &sKeyName, const QString &sDefault) const
{
    return LookupLanguageText(LanguageFile, sKeyName, sDefault);
}

QString SettingsDialog::SetLanguageVar(const LanguageText &text) const
{
    return SetLanguageVar(text.key, text.defaultText);
}

void SettingsDialog::SetLanguage()
{
    for (const LanguageText &text : WindowTexts()) {
        const qsizetype dot = text.key.indexOf(u'.');
        ApplyWindowText(WindowNamed(text.key.left(dot), this), text.key.mid(dot + 1), SetLanguageVar(text));
    }
}

void SettingsDialog::cbLangChange()
{
    const QString language = ui_->cbLang->currentIndex() < 0 ? QString() : ui_->cbLang->currentText();
    RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LanguageValue, language);
    LanguageFile = LanguageFolder() + language + QStringLiteral(".ini");
    UseQtTranslationsFor(language);
    SetLanguage();
}

void SettingsDialog::CheckBox1Click()
{
    RegWriteBool(HKEY_CURRENT_USER_ROOT, SettingsKey, SoundValue, ui_->CheckBox1->isChecked());
}

void SettingsDialog::cbxNotifyOnNewVersionClick()
{
    RegWriteBool(HKEY_CURRENT_USER_ROOT, SettingsKey, NoticeValue, ui_->cbxNotifyOnNewVersion->isChecked());
}

void SettingsDialog::btnOKClick()
{
    close();
}
