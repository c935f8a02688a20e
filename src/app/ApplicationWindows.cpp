/*
 * Builds the three windows, publishing each through its global pointer as soon as it exists, and
 * takes them down in reverse order, clearing each pointer once its window is gone.
 */
#include "app/ApplicationWindows.h"

#include "app/Unit1.h"
#include "settings/uFrmSettings.h"
#include "update/uFrmUpdate2.h"

ApplicationWindows::ApplicationWindows()
{
    mainWindow_ = std::make_unique<TForm1>();
    Form1 = mainWindow_.get();
    updateDialog_ = std::make_unique<TFrmUpdate2>();
    FrmUpdate2 = updateDialog_.get();
    settingsDialog_ = std::make_unique<TFrmSettings>();
    FrmSettings = settingsDialog_.get();
}

ApplicationWindows::~ApplicationWindows()
{
    settingsDialog_.reset();
    FrmSettings = nullptr;
    updateDialog_.reset();
    FrmUpdate2 = nullptr;
    mainWindow_.reset();
    Form1 = nullptr;
}
