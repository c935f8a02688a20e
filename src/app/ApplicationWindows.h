#pragma once

#include <memory>

class TForm1;
class TFrmSettings;
class TFrmUpdate2;

// The program's three windows, created in the order that start-up needs: the
// main window, the update notice (its timer counts from here), and the
// settings dialog, whose creation applies the language to all three.
class ApplicationWindows {
public:
    ApplicationWindows();
    ~ApplicationWindows();

    TForm1 &MainWindow() const { return *mainWindow_; }

private:
    std::unique_ptr<TForm1> mainWindow_;
    std::unique_ptr<TFrmUpdate2> updateDialog_;
    std::unique_ptr<TFrmSettings> settingsDialog_;
};
