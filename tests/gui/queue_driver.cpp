// The program as main.cpp runs it, with several links queued at once. Prints
// "second" once the second video is the one shown and runs on until it is
// killed; every message and question is printed too.
//
//   queue_driver <output folder> <profile> <link>...

#include "app/CompositionRoot.h"
#include "core/job/DownloadQueue.h"
#include "gui/MainWindow.h"
#include "gui/MessageBox.h"
#include "gui/QuarrivaleApplication.h"
#include "WindowControls.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: queue_driver FOLDER PROFILE LINK LINK...\n");
        return 2;
    }
    SetMessageBoxInterceptor([](const QString &text, const QString &, MessageIcon) {
        std::printf("message: %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    SetQuestionInterceptor([](const QString &text, const QStringList &answers) {
        std::printf("question: %s\n", qPrintable(text));
        std::fflush(stdout);
        return int(answers.size() - 1);
    });

    CompositionRoot windows;
    MainWindow &window = windows.Main();
    const testsupport::MainWindowControls ui(&window);
    ui.edOutputDir->setText(arguments[1]);
    ui.ComboBox1->setCurrentText(arguments[2]);
    ui.edURL->setText(arguments.mid(3).join(QLatin1Char('\n')));
    window.show();

    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The second video comes first once the first is saved; its transfer
        // may have run beside the first one's conversion already.
        if (told || window.Queue().Current() != 1)
            return;
        told = true;
        std::printf("second\n");
        std::fflush(stdout);
    });
    watch.start(10);
    QTimer::singleShot(0, [&] { ui.btnDownload->click(); });
    return application.exec();
}
