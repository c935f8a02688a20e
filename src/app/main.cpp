/*
 * Creates the application before the windows, shows the main window and runs the event loop.
 */
#include "app/CompositionRoot.h"
#include "gui/MainWindow.h"
#include "gui/QuarrivaleApplication.h"

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    CompositionRoot windows;
    windows.Main().show();
    return application.exec();
}
