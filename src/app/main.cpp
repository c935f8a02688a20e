#include "app/QuarrivaleApplication.h"
#include "app/Unit1.h"

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    TForm1 mainWindow;
    Form1 = &mainWindow;
    mainWindow.show();
    return application.exec();
}
