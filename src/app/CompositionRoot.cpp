#include "app/CompositionRoot.h"

#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"

CompositionRoot::CompositionRoot()
{
    mainWindow_ = std::make_unique<MainWindow>();
    Form1 = mainWindow_.get();
    updateDialog_ = std::make_unique<UpdateNotice>();
    FrmUpdate2 = updateDialog_.get();
    settingsDialog_ = std::make_unique<SettingsDialog>();
    FrmSettings = settingsDialog_.get();
}

CompositionRoot::~CompositionRoot()
{
    settingsDialog_.reset();
    FrmSettings = nullptr;
    updateDialog_.reset();
    FrmUpdate2 = nullptr;
    mainWindow_.reset();
    Form1 = nullptr;
}
