#pragma once

#include "core/text/LanguagePack.h"
#include "core/youtubedl/SubtitleChoice.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ProgressSink;
class SettingsStore;
class Translator;
class YoutubeDlKeeper;
enum class FetchedProgramOutcome;
namespace Ui {
class SettingsDialog;
}

// The settings dialog: the completion sound, the daily update notice, the
// language, the browser whose cookies youtube-dl may use, and which
// youtube-dl is in use, with the button that updates it. Every change is
// stored the moment it is made. Its creation, and every language picked,
// applies the chosen pack's texts to the given windows and to itself.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(SettingsStore &store, Translator &translator, YoutubeDlKeeper &keeper,
                   QList<QWidget *> translatedWindows, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    bool PlaySoundWhenDone() const;
    bool NotifyOnNewVersion() const;
    // Whether saved files get the video's tags and cover.
    bool WriteTags() const;
    bool AlwaysEncode() const;
    SubtitleKind Subtitles() const;
    // The chosen pack's language, then English, as two-letter codes.
    QStringList SubtitleLanguages() const;
    // With the setting on, updates youtube-dl quietly for a video that failed
    // in a way the update mends (YoutubeDlKeeper::Mend); false when it may not.
    bool MendYoutubeDl(std::function<void(bool newest)> done);
    // The browser whose cookies youtube-dl uses, as youtube-dl names it; empty: none.
    QString CookiesBrowser() const;
    QString JsRuntimeChoice() const;

    void InitializeLanguage();
    void FillLanguageList(const QString &folder);

    void SetLanguage();

    // Shows which youtube-dl answers, and its version once it is known.
    void ShowYoutubeDlInUse();
    // Fetches the current youtube-dl, its progress and outcome shown here.
    void UpdateYoutubeDl();
    QString UpdateYoutubeDlCaption() const;

public slots:
    void RestoreChoices();
    void LanguageChosen();
    void PlaySoundToggled();
    void NotifyToggled();
    void WriteTagsToggled();
    void AlwaysEncodeToggled();
    void MendYoutubeDlToggled();
    void SubtitlesChosen();
    // Lists the followed playlists anew; the button stops following the one chosen.
    void ShowFollowedPlaylists();
    void UnfollowClicked();
    void CookiesBrowserChosen();
    void OkClicked();
    void UpdateYoutubeDlClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::SettingsDialog> ui_;
    SettingsStore &store_;
    Translator &translator_;
    QList<QWidget *> translatedWindows_;
    YoutubeDlKeeper &keeper_;
    std::unique_ptr<ProgressSink> updateProgress_;
    // Deno's outcome of the update under way, told with youtube-dl's.
    std::optional<std::pair<FetchedProgramOutcome, Message>> runtimeOutcome_;
    bool updateShown_ = false;
    void YoutubeDlUpdateEnded(FetchedProgramOutcome outcome, const Message &text);
};
