#pragma once

#include "core/settings/SettingsStore.h"
#include "core/text/Translator.h"
#include "core/update/UpdateChecker.h"
#include "core/youtubedl/YoutubeDlKeeper.h"

#include <memory>

class MainWindow;
class SettingsDialog;
class UpdateNotice;

// Creates the program's parts and hands each what it needs: the settings
// store, the translator, the update checker, the keeper of youtube-dl, and
// the three windows in the
// order start-up needs (the main window; the update notice, whose timer
// counts from here; the settings dialog, whose creation applies the chosen
// language to all three).
class CompositionRoot {
public:
    CompositionRoot();
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot &) = delete;
    CompositionRoot &operator=(const CompositionRoot &) = delete;

    MainWindow &Main() const { return *mainWindow_; }
    UpdateNotice &Notice() const { return *updateNotice_; }
    SettingsDialog &Settings() const { return *settingsDialog_; }
    SettingsStore &Store() { return store_; }
    Translator &Texts() { return translator_; }
    UpdateChecker &Checker() { return checker_; }
    YoutubeDlKeeper &Keeper() { return keeper_; }

private:
    // Queues what the followed playlists have gained; while the window's own
    // video is under way, once it has ended.
    void CheckFollowedPlaylists();

    SettingsStore store_;
    Translator translator_;
    UpdateChecker checker_;
    YoutubeDlKeeper keeper_{store_};
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<UpdateNotice> updateNotice_;
    std::unique_ptr<SettingsDialog> settingsDialog_;
    bool followedHeld_ = false;
};
