/*
 * Keeps the dialog's widgets and the stored settings in step, and shows and starts updates of
 * youtube-dl. The constructor builds the widgets, restores the stored choices and only then
 * connects the handlers; each of these writes its own choice at once, so OK has nothing left to
 * save. Callers read the switches from the widgets, not from the store. A language choice passes
 * through LanguageChosen, which stores it and loads its pack before SetLanguage puts the new texts
 * on the listed windows. An update goes out through UpdateYoutubeDl to the keeper and comes back
 * by signal to YoutubeDlUpdateEnded.
 */
#include "gui/SettingsDialog.h"

#include "core/base/ProgressSink.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/FollowedPlaylists.h"
#include "core/settings/SettingsStore.h"
#include "core/text/Translator.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlKeeper.h"
#include "gui/DialogFrame.h"
#include "gui/MessageBox.h"
#include "gui/QtTranslations.h"
#include "gui/ReportedHandler.h"
#include "gui/WindowTextTarget.h"
#include "ui_SettingsDialog.h"

#include <QDir>
#include <QPointer>

namespace {
// Compared with the entries of the language list, so it must be spelled like the pack's name
// there.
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

// The dialog's own bar for a youtube-dl update: no text over it.
class DialogBarProgress : public ProgressSink {
public:
    explicit DialogBarProgress(QProgressBar *bar) : bar_(bar) {}
    int Maximum() const override { return bar_->maximum(); }
    void SetMaximum(int maximum) override { bar_->setMaximum(maximum); }
    int Position() const override { return bar_->value(); }
    void SetPosition(int position) override { bar_->setValue(position); }
    void ShowText(const QString &) override {}

private:
    QPointer<QProgressBar> bar_;
};

// A pack key's window by the object name it uses: "Form1", "FrmSettings",
// "FrmUpdate2".
QWidget *WindowNamed(const QString &name, const QList<QWidget *> &windows)
{
    // The first window with that object name is taken. Null means that none has it, and
    // SetLanguage hands that on to ApplyWindowText as it is.
    for (QWidget *window : windows) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}
} // namespace

SettingsDialog::SettingsDialog(SettingsStore &store, Translator &translator, YoutubeDlKeeper &keeper,
                               QList<QWidget *> translatedWindows, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), store_(store), translator_(translator),
      translatedWindows_(std::move(translatedWindows)), keeper_(keeper)
{
    // The dialog joins the list so that SetLanguage gives its own controls their texts too. This
    // has to come before RestoreChoices, which already applies the language.
    translatedWindows_ << this;
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(476, 624), QColor(252, 252, 252));
    FillBackground(ui_->Panel1, QColor(238, 238, 238));
    ui_->Label1->setTextFormat(Qt::PlainText);
    // FillLanguageList puts back the index it finds here, so -1 leaves the selection to
    // InitializeLanguage.
    ui_->cbLang->setCurrentIndex(-1);
    ui_->lblCookies->setTextFormat(Qt::PlainText);
    // The shown name is the entry's text and youtube-dl's name its data. CookiesBrowser reads the
    // data, so translating the text of the first entry does not change the choice.
    for (const auto &[shown, name] : CookieBrowsers)
        ui_->cbCookiesBrowser->addItem(shown, name);
    // The position in this list is the number that gets stored, the value cast to SubtitleKind and
    // the index SetLanguage uses. A new order here would change the meaning of choices already
    // stored.
    for (const LanguageText *kind : {&Texts::NoSubtitles, &Texts::OwnSubtitles, &Texts::OwnElseAutomaticSubtitles})
        ui_->cbSubtitles->addItem(kind->defaultText);
    ui_->lblYoutubeDl->setTextFormat(Qt::PlainText);
    ui_->lblJsRuntime->setTextFormat(Qt::PlainText);
    ui_->lblJsRuntime->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui_->lblYoutubeDlOutcome->setTextFormat(Qt::PlainText);
    ui_->lblYoutubeDlOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui_->pbYoutubeDl->hide();
    // Made after setupUi, which creates the bar, and kept as a member because the keeper is given
    // a reference to it, not a copy.
    updateProgress_ = std::make_unique<DialogBarProgress>(ui_->pbYoutubeDl);
    // The runtime's outcome is only put aside here. YoutubeDlUpdateEnded picks it up, so it is
    // told together with youtube-dl's own when it arrives before that one.
    connect(&keeper_, &YoutubeDlKeeper::RuntimeFinished, this,
            [this](FetchedProgramOutcome outcome, const Message &text) {
                runtimeOutcome_ = {outcome, text};
            });
    // Reported() takes handlers with no argument or one, and this signal brings two, so the same
    // catch is written out here.
    connect(&keeper_, &YoutubeDlKeeper::Finished, this, [this](FetchedProgramOutcome outcome, const Message &text) {
        try {
            YoutubeDlUpdateEnded(outcome, text);
        } catch (const std::exception &error) {
            ReportUnhandledError(error);
        }
    });
    // A setting that cannot be read must not keep the dialog from being built: the failure is
    // reported and the handlers below are still connected. Choices that come after the failed one
    // in RestoreChoices then stay as the form has them.
    try {
        RestoreChoices();
    } catch (const std::exception &error) {
        ReportUnhandledError(error);
    }
    // activated and clicked are sent for the user's actions only, not for setCurrentIndex or
    // setChecked. Restoring a choice therefore writes nothing back by this way, and
    // InitializeLanguage has to call LanguageChosen itself.
    connect(ui_->cbLang, &QComboBox::activated, this, Reported(this, &SettingsDialog::LanguageChosen));
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::PlaySoundToggled));
    connect(ui_->cbxNotifyOnNewVersion, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::NotifyToggled));
    connect(ui_->cbxWriteTags, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::WriteTagsToggled));
    connect(ui_->cbxAlwaysEncode, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::AlwaysEncodeToggled));
    connect(ui_->cbxMendYoutubeDl, &QCheckBox::clicked, this, Reported(this, &SettingsDialog::MendYoutubeDlToggled));
    connect(ui_->cbSubtitles, &QComboBox::activated, this, Reported(this, &SettingsDialog::SubtitlesChosen));
    connect(ui_->btnUnfollow, &QPushButton::clicked, this, Reported(this, &SettingsDialog::UnfollowClicked));
    // The row is -1 when no row is current, for instance after the list was cleared.
    connect(ui_->lstFollowed, &QListWidget::currentRowChanged, this,
            [this](int row) { ui_->btnUnfollow->setEnabled(row >= 0); });
    connect(ui_->btnOK, &QPushButton::clicked, this, Reported(this, &SettingsDialog::OkClicked));
    connect(ui_->cbCookiesBrowser, &QComboBox::activated, this, Reported(this, &SettingsDialog::CookiesBrowserChosen));
    connect(ui_->btnUpdateYoutubeDl, &QPushButton::clicked, this,
            Reported(this, &SettingsDialog::UpdateYoutubeDlClicked));
}

// Defined here because the unique_ptr needs the complete Ui::SettingsDialog to delete it, and
// ui_SettingsDialog.h is included in this file.
SettingsDialog::~SettingsDialog() = default;

// A setting that was never stored leaves its widget untouched, so the state set in the form serves
// as the default.
void SettingsDialog::RestoreChoices()
{
    InitializeLanguage();
    if (store_.Exists(StoredNames::PlaySound))
        ui_->CheckBox1->setChecked(store_.ReadBool(StoredNames::PlaySound));
    if (store_.Exists(StoredNames::NotifyNewVersion))
        ui_->cbxNotifyOnNewVersion->setChecked(store_.ReadBool(StoredNames::NotifyNewVersion));
    if (store_.Exists(StoredNames::WriteTags))
        ui_->cbxWriteTags->setChecked(store_.ReadBool(StoredNames::WriteTags));
    if (store_.Exists(StoredNames::AlwaysEncode))
        ui_->cbxAlwaysEncode->setChecked(store_.ReadBool(StoredNames::AlwaysEncode));
    if (store_.Exists(StoredNames::Subtitles)) {
        // A number this list does not know leaves it at None.
        const int stored = store_.ReadInteger(StoredNames::Subtitles);
        // With the three entries, a stored 2 is kept, while 3 or -1 becomes 0.
        ui_->cbSubtitles->setCurrentIndex(stored >= 0 && stored < ui_->cbSubtitles->count() ? stored : 0);
    }
    if (store_.Exists(StoredNames::MendYoutubeDl))
        ui_->cbxMendYoutubeDl->setChecked(store_.ReadBool(StoredNames::MendYoutubeDl));
    if (store_.Exists(StoredNames::CookiesBrowser)) {
        // A name this list does not know leaves it at None.
        const int stored = ui_->cbCookiesBrowser->findData(store_.ReadString(StoredNames::CookiesBrowser));
        // findData gives -1 for an unknown name, which would otherwise leave the list with nothing
        // selected.
        ui_->cbCookiesBrowser->setCurrentIndex(std::max(stored, 0));
    }
}

// Gives youtube-dl's name for the browser, or an empty string for the entry None.
QString SettingsDialog::CookiesBrowser() const
{
    return ui_->cbCookiesBrowser->currentData().toString();
}

// No widget here holds this choice, so it is read from the store at each call. A value of blanks
// only counts as no choice, the same as one never stored.
QString SettingsDialog::JsRuntimeChoice() const
{
    return store_.Exists(StoredNames::JsRuntime) ? store_.ReadString(StoredNames::JsRuntime).trimmed() : QString();
}

void SettingsDialog::CookiesBrowserChosen()
{
    store_.WriteString(StoredNames::CookiesBrowser, CookiesBrowser());
}

// Selects the stored language, or English when none or an empty one is stored. If the wanted pack
// is not in the list, nothing is selected and LanguageChosen stores an empty name, so the next
// start looks for English.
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
    LanguageChosen();
}

// Appends to what the list already holds, so a second call would show the packs twice.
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

bool SettingsDialog::WriteTags() const
{
    return ui_->cbxWriteTags->isChecked();
}

bool SettingsDialog::AlwaysEncode() const
{
    return ui_->cbxAlwaysEncode->isChecked();
}

// With the option off, the keeper is not asked, the result is false and done is not called.
// Otherwise the result is the keeper's own answer.
bool SettingsDialog::MendYoutubeDl(std::function<void(bool newest)> done)
{
    return ui_->cbxMendYoutubeDl->isChecked() && keeper_.Mend(std::move(done));
}

// A key is split at its first dot: "Form1.A.B" means "A.B" in the window named "Form1".
void SettingsDialog::SetLanguage()
{
    for (const LanguageText &text : WindowTexts()) {
        const qsizetype dot = text.key.indexOf(u'.');
        ApplyWindowText(WindowNamed(text.key.left(dot), translatedWindows_), text.key.mid(dot + 1),
                        translator_.Text(text));
    }
    ui_->cbCookiesBrowser->setItemText(0, translator_.Text(Texts::NoCookiesBrowser));
    ui_->cbSubtitles->setItemText(0, translator_.Text(Texts::NoSubtitles));
    ui_->cbSubtitles->setItemText(1, translator_.Text(Texts::OwnSubtitles));
    ui_->cbSubtitles->setItemText(2, translator_.Text(Texts::OwnElseAutomaticSubtitles));
    // These labels mix translated text with a path and a version, so they are built anew. While
    // the dialog is hidden this can wait, as showEvent does it.
    if (isVisible())
        ShowYoutubeDlInUse();
}

void SettingsDialog::LanguageChosen()
{
    // With nothing selected the name is empty rather than the text of some entry. The name is
    // joined directly to LanguageFolder(), which therefore has to end with a separator.
    const QString language = ui_->cbLang->currentIndex() < 0 ? QString() : ui_->cbLang->currentText();
    store_.WriteString(StoredNames::Language, language);
    translator_.UsePackFile(LanguageFolder() + language + QStringLiteral(".ini"));
    UseQtTranslationsFor(language);
    SetLanguage();
}

// clicked arrives after the box has changed, so isChecked() is already the new state; the other
// toggle handlers rely on this as well.
void SettingsDialog::PlaySoundToggled()
{
    store_.WriteBool(StoredNames::PlaySound, ui_->CheckBox1->isChecked());
}

void SettingsDialog::NotifyToggled()
{
    store_.WriteBool(StoredNames::NotifyNewVersion, ui_->cbxNotifyOnNewVersion->isChecked());
}

void SettingsDialog::WriteTagsToggled()
{
    store_.WriteBool(StoredNames::WriteTags, ui_->cbxWriteTags->isChecked());
}

void SettingsDialog::AlwaysEncodeToggled()
{
    store_.WriteBool(StoredNames::AlwaysEncode, ui_->cbxAlwaysEncode->isChecked());
}

void SettingsDialog::SubtitlesChosen()
{
    store_.WriteInteger(StoredNames::Subtitles, ui_->cbSubtitles->currentIndex());
}

// Without a selection the index is -1, which is no kind, so the first one is given instead.
SubtitleKind SettingsDialog::Subtitles() const
{
    return static_cast<SubtitleKind>(std::max(ui_->cbSubtitles->currentIndex(), 0));
}

// The interface language comes first and English second: German gives "de", "en". English itself,
// the C locale and a language without a two-letter code give "en" alone, so English is never
// listed twice.
QStringList SettingsDialog::SubtitleLanguages() const
{
    const QLocale locale = LocaleNamed(ui_->cbLang->currentText());
    const QString chosen =
        locale.language() == QLocale::C ? QString() : QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    return chosen.isEmpty() || chosen == QLatin1String("en") ? QStringList{QStringLiteral("en")}
                                                             : QStringList{chosen, QStringLiteral("en")};
}

void SettingsDialog::MendYoutubeDlToggled()
{
    store_.WriteBool(StoredNames::MendYoutubeDl, ui_->cbxMendYoutubeDl->isChecked());
}

void SettingsDialog::ShowFollowedPlaylists()
{
    ui_->lstFollowed->clear();
    const FollowedPlaylists followed;
    const QList<FollowedPlaylist> playlists = followed.List();
    // A file that cannot be opened is told by the checks; a damaged one is
    // set aside here once.
    for (const OwnJsonTrouble &trouble : followed.TakeTroubles()) {
        if (!trouble.setAside.isEmpty())
            ShowMessageBox(
                FilledText(translator_.Text(Texts::OwnFileSetAside),
                           {QDir::toNativeSeparators(trouble.path), QDir::toNativeSeparators(trouble.setAside)}),
                QCoreApplication::applicationName(), MessageIcon::Warning);
    }
    for (const FollowedPlaylist &playlist : playlists) {
        // A playlist without a title is shown by its id.
        auto *row = new QListWidgetItem(
            FilledText(translator_.Text(Texts::FollowedRow),
                       {playlist.title.isEmpty() ? playlist.id : playlist.title, ProfileAt(playlist.profileIndex).label,
                        QDir::toNativeSeparators(playlist.folder)}));
        // Unfollow needs the id and the folder, and neither can be read back reliably from the
        // translated row text.
        row->setData(Qt::UserRole, QStringList{playlist.id, playlist.folder});
        row->setToolTip(row->text());
        ui_->lstFollowed->addItem(row);
    }
    ui_->btnUnfollow->setEnabled(false);
}

void SettingsDialog::UnfollowClicked()
{
    const QListWidgetItem *row = ui_->lstFollowed->currentItem();
    if (!row)
        return;
    // A copy, which stays valid when ShowFollowedPlaylists below clears the list and deletes the
    // row.
    const QStringList playlist = row->data(Qt::UserRole).toStringList();
    const QString failure = FollowedPlaylists().Unfollow(playlist.value(0), playlist.value(1));
    if (!failure.isEmpty())
        ShowMessageBox(FilledText(translator_.Text(Texts::NotFollowed), {failure}), QCoreApplication::applicationName(),
                       MessageIcon::Warning);
    // Done after a failure too, so that the list shows what is really still followed.
    ShowFollowedPlaylists();
}

void SettingsDialog::OkClicked()
{
    close();
}

// Read anew at each showing, since an update may have ended or a playlist been added while the
// dialog was hidden.
void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowYoutubeDlInUse();
    ShowFollowedPlaylists();
}

void SettingsDialog::ShowYoutubeDlInUse()
{
    const QString program = YoutubeDlInUse();
    // Captures the program by value because the answer may come after this method has returned.
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a place
    // marker.
    const auto show = [this, program](const QString &version) {
        ui_->lblYoutubeDl->setText(
            translator_.Text(Texts::YoutubeDlInUse)
                .arg(QDir::toNativeSeparators(program), version.isEmpty() ? QStringLiteral("?") : version));
    };
    // Dots stand for a version still being read. An empty version passed to show would give "?",
    // which is kept for a reading that brought none.
    show(KnownYoutubeDlVersion(program).isEmpty() ? QStringLiteral("...") : KnownYoutubeDlVersion(program));
    ReadYoutubeDlVersion(program, this, [this, program, show](const QString &version) {
        // Still the one in use: an update may have come in between.
        if (YoutubeDlInUse() == program)
            show(version);
    });
    FindJsRuntime(JsRuntimeChoice(), this, [this](const JsRuntime &runtime) {
        ui_->lblJsRuntime->setText(runtime.IsEmpty() ? translator_.Text(Texts::NoJsRuntime)
                                                     : FilledText(translator_.Text(Texts::JsRuntimeInUse),
                                                                  {runtime.Name(), runtime.version, runtime.program}));
    });
}

void SettingsDialog::UpdateYoutubeDlClicked()
{
    UpdateYoutubeDl();
}

void SettingsDialog::UpdateYoutubeDl()
{
    // An update under way (the daily one) is shown, and its outcome told.
    updateShown_ = true;
    // The button stays off until YoutubeDlUpdateEnded turns it on again. All of the display is set
    // up before the keeper is called, so that an outcome arriving during that call would find it
    // ready.
    ui_->btnUpdateYoutubeDl->setEnabled(false);
    // A range from 0 to 0 makes the bar show its busy indicator until a real maximum is set.
    ui_->pbYoutubeDl->setMaximum(0);
    ui_->pbYoutubeDl->setValue(0);
    ui_->pbYoutubeDl->show();
    ui_->lblYoutubeDlOutcome->setText(translator_.Text(Texts::YoutubeDlUpdating));
    // A running update is not started a second time; its Finished signal ends this display just
    // the same.
    if (!keeper_.Running())
        keeper_.UpdateNow(*updateProgress_);
}

// Runs at the end of every update the keeper reports, asked for here or not. The version shown is
// refreshed in both cases, but the outcome is told only if UpdateYoutubeDl had put the display up.
void SettingsDialog::YoutubeDlUpdateEnded(FetchedProgramOutcome outcome, const Message &text)
{
    ShowYoutubeDlInUse();
    // Emptied before the early return below, so that the runtime outcome of an update nobody
    // watched cannot turn up beside a later one.
    const std::optional<std::pair<FetchedProgramOutcome, Message>> runtime =
        std::exchange(runtimeOutcome_, std::nullopt);
    if (!updateShown_)
        return;
    updateShown_ = false;
    ui_->btnUpdateYoutubeDl->setEnabled(true);
    ui_->pbYoutubeDl->hide();
    // Every outcome other than UpToDate and Updated is told as a failure.
    const LanguageText &said = outcome == FetchedProgramOutcome::UpToDate ? Texts::YoutubeDlUpToDate
        : outcome == FetchedProgramOutcome::Updated                       ? Texts::YoutubeDlUpdated
                                                                          : Texts::YoutubeDlUpdateFailed;
    QString shown = FilledText(translator_.Text(said), {translator_.Text(text)});
    if (runtime) {
        const LanguageText &runtimeSaid = runtime->first == FetchedProgramOutcome::UpToDate ? Texts::DenoUpToDate
            : runtime->first == FetchedProgramOutcome::Updated                              ? Texts::DenoUpdated
                                                                                            : Texts::DenoUpdateFailed;
        // The runtime's outcome becomes a second line, present only when RuntimeFinished came
        // since the last update ended.
        shown += QLatin1Char('\n') + FilledText(translator_.Text(runtimeSaid), {translator_.Text(runtime->second)});
    }
    ui_->lblYoutubeDlOutcome->setText(shown);
}

// Taken from the button itself, so it is in the language shown at the moment.
QString SettingsDialog::UpdateYoutubeDlCaption() const
{
    return ui_->btnUpdateYoutubeDl->text();
}
