#include "gui/QuarrivaleApplication.h"

#include "gui/AppIcon.h"
#include "gui/MessageBox.h"

QuarrivaleApplication::QuarrivaleApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quarrivale"));
    // Task bars match the window to the desktop entry of that name.
    setDesktopFileName(QStringLiteral("example.quarrivale.Quarrivale"));
    setWindowIcon(ApplicationIcon());
}

bool QuarrivaleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ReportUnhandledError(error);
    }
    return false;
}
