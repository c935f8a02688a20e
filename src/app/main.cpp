#include "app/CompositionRoot.h"
#include "gui/QuarrivaleApplication.h"
#include "gui/MainWindow.h"

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    CompositionRoot windows;
    windows.Main().show();
    return application.exec();
}
