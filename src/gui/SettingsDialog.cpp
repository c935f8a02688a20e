#include "gui/SettingsDialog.h"

#include "ui_SettingsDialog.h"

#include "gui/DialogFrame.h"
#include "gui/ReportedHandler.h"
#include "gui/MessageBox.h"
#include "gui/QtTranslations.h"
#include "gui/WindowTextTarget.h"
#include "core/SettingsStore.h"
#include "core/Translator.h"

namespace {
const QString DefaultLanguage = QStringLiteral("English");

// The browsers youtube-dl can take cookies from: shown name, youtube-dl's name.
const QList<QPair<QString, QString>> CookieBrowsers = {
    {QStringLiteral("None"), QString()},
    {QStringLiteral("Firefox"), QStringLiteral("firefox")},
    {QStringLiteral("Chromium"), QStringLiteral("chromium")},
    {QStringLiteral("Chrome"), QStringLiteral("chrome")},
    {QStringLiteral("Brave"), QStringLiteral("brave")},
    {QStringLiteral("Edge"), QStringLiteral("edge")},
    {QStringLiteral("Opera"), QStringLiteral("opera")},
    {QStringLiteral("Vivaldi"), QStringLiteral("vivaldi")},
};

// A pack key's window by the object name it uses: "Form1", "FrmSettings",
// "FrmUpdate2".
QWidget *WindowNamed(const QString &name, const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}
} // namespace

SettingsDialog::SettingsDialog(SettingsStore &store, Translator &translator, QList<QWidget *> translatedWindows,
                               QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), store_(store), translator_(translator),
      translatedWindows_(std::move(translatedWindows))
{
    translatedWindows_ << this;
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(476, 270), QColor(252, 252, 252));
    FillBackground(ui_->Panel1, QColor(238, 238, 238));
    ui_->Label1->setTextFormat(Qt::PlainText);
    ui_->cbLang->setCurrentIndex(-1);
    ui_->lblCookies->setTextFormat(Qt::PlainText);
    for (const auto &[shown, name] : CookieBrowsers)
        ui_->cbCookiesBrowser->addItem(shown, name);
    try {
        FormCreate();
    } catch (const std::exception &error) {
        ReportUnhandledError(error);
    }
    connect(ui_->cbLang, &QComboBox::activated, this, Reported(this, &SettingsDialog::cbLangChange));
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::CheckBox1Click));
    connect(ui_->cbxNotifyOnNewVersion, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::cbxNotifyOnNewVersionClick));
    connect(ui_->btnOK, &QPushButton::clicked, this, Reported(this, &SettingsDialog::btnOKClick));
    connect(ui_->cbCookiesBrowser, &QComboBox::activated, this, Reported(this, &SettingsDialog::cbCookiesBrowserChange));
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::FormCreate()
{
    InitializeLanguage();
    if (store_.Exists(StoredNames::PlaySound))
        ui_->CheckBox1->setChecked(store_.ReadBool(StoredNames::PlaySound));
    if (store_.Exists(StoredNames::NotifyNewVersion))
        ui_->cbxNotifyOnNewVersion->setChecked(store_.ReadBool(StoredNames::NotifyNewVersion));
    if (store_.Exists(StoredNames::CookiesBrowser)) {
        // A name this list does not know leaves it at None.
        const int stored = ui_->cbCookiesBrowser->findData(store_.ReadString(StoredNames::CookiesBrowser));
        ui_->cbCookiesBrowser->setCurrentIndex(std::max(stored, 0));
    }
}

QString SettingsDialog::CookiesBrowser() const
{
    return ui_->cbCookiesBrowser->currentData().toString();
}

void SettingsDialog::cbCookiesBrowserChange()
{
    store_.WriteString(StoredNames::CookiesBrowser, CookiesBrowser());
}

void SettingsDialog::InitializeLanguage()
{
    FillLanguageList(LanguageFolder());

    QString wanted = DefaultLanguage;
    if (store_.Exists(StoredNames::Language)) {
        const QString stored = store_.ReadString(StoredNames::Language);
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

bool SettingsDialog::PlaySoundWhenDone() const
{
    return ui_->CheckBox1->isChecked();
}

bool SettingsDialog::NotifyOnNewVersion() const
{
    return ui_->cbxNotifyOnNewVersion->isChecked();
}

void SettingsDialog::SetLanguage()
{
    for (const LanguageText &text : WindowTexts()) {
        const qsizetype dot = text.key.indexOf(u'.');
        ApplyWindowText(WindowNamed(text.key.left(dot), translatedWindows_), text.key.mid(dot + 1), translator_.Text(text));
    }
}

void SettingsDialog::cbLangChange()
{
    const QString language = ui_->cbLang->currentIndex() < 0 ? QString() : ui_->cbLang->currentText();
    store_.WriteString(StoredNames::Language, language);
    translator_.UsePackFile(LanguageFolder() + language + QStringLiteral(".ini"));
    UseQtTranslationsFor(language);
    SetLanguage();
}

void SettingsDialog::CheckBox1Click()
{
    store_.WriteBool(StoredNames::PlaySound, ui_->CheckBox1->isChecked());
}

void SettingsDialog::cbxNotifyOnNewVersionClick()
{
    store_.WriteBool(StoredNames::NotifyNewVersion, ui_->cbxNotifyOnNewVersion->isChecked());
}

void SettingsDialog::btnOKClick()
{
    close();
}
