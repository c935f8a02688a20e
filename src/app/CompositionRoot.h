#pragma once

#include <memory>

class MainWindow;
class SettingsDialog;
class UpdateNotice;

// The program's three windows, created in the order that start-up needs: the
// main window, the update notice (its timer counts from here), and the
// settings dialog, whose creation applies the language to all three.
class CompositionRoot {
public:
    CompositionRoot();
    ~CompositionRoot();

    MainWindow &Main() const { return *mainWindow_; }

private:
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<UpdateNotice> updateDialog_;
    std::unique_ptr<SettingsDialog> settingsDialog_;
};
