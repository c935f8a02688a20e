#include "app/ApplicationWindows.h"
#include "app/QuarrivaleApplication.h"
#include "app/Unit1.h"

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    ApplicationWindows windows;
    windows.MainWindow().show();
    return application.exec();
}
