// The program as main.cpp runs it, through QApplication::exec(), with one
// download job started at once and the window closed once the job has
// reached a given phase: by the window system's close command or by Exit.
// With "none", the job runs to its end and the program then quits; every
// message box's text is printed as "message: <text>". With "freeze", the
// program stops answering once the phase is reached (for a kill then); the
// phase "chapters" cuts the video into one file per chapter and is reached
// once a chapter is being written; the phase "title" once the test has
// written WatchPageAskedFile(), its watch page being asked for.
//
//   quit_during_job_driver <title|youtube-dl|transfer|conversion|chapters|end> <close|exit|none|freeze>
//   <output folder> <profile> [video id]

#include "app/CompositionRoot.h"
#include "core/base/Paths.h"
#include "core/text/LanguagePack.h"
#include "FakeProgram.h"
#include "gui/MainWindow.h"
#include "gui/MessageBox.h"
#include "gui/QuarrivaleApplication.h"
#include "MediaSupport.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QDir>
#include <QFileInfo>
#include <qpa/qwindowsysteminterface.h>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    QuarrivaleApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5 && arguments.size() != 6) {
        std::fprintf(stderr, "usage: quit_during_job_driver PHASE close|exit|none|freeze FOLDER PROFILE [VIDEO ID]\n");
        return 2;
    }
    const QString phase = arguments[1];
    const bool byExit = arguments[2] == QLatin1String("exit");
    const bool toTheEnd = arguments[2] == QLatin1String("none");
    const bool freezes = arguments[2] == QLatin1String("freeze");
    SetMessageBoxInterceptor([](const QString &text, const QString &, MessageIcon) {
        std::printf("message: %s\n", qPrintable(text));
        std::fflush(stdout);
    });

    CompositionRoot windows;
    MainWindow &window = windows.Main();
    const testsupport::MainWindowControls controls(&window);
    const testsupport::MainWindowControls *ui = &controls;
    ui->edOutputDir->setText(arguments[3]);
    ui->ComboBox1->setCurrentText(arguments[4]);
    ui->edURL->setText(QStringLiteral("www.youtube.com/watch?v=") + arguments.value(5, QStringLiteral("clip01")));
    ui->cbxOneFilePerChapter->setChecked(phase == QLatin1String("chapters"));
    window.show();

    bool clicked = false;
    const auto reached = [&] {
        if (phase == QLatin1String("title"))
            return QFileInfo::exists(testsupport::WatchPageAskedFile());
        if (phase == QLatin1String("youtube-dl"))
            return QFileInfo(testsupport::YoutubeDlPidFile()).size() > 0;
        if (phase == QLatin1String("transfer"))
            return ui->ProgressBar1->value() > 0;
        if (phase == QLatin1String("chapters")) {
            // The album's folder, a chapter's hidden partial file in it.
            for (const QString &album : QDir(arguments[3]).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!QDir(QDir(arguments[3]).filePath(album)).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    return true;
            }
            return false;
        }
        return ui->stProgressInfo->text() == Texts::Converting.defaultText && testsupport::EncoderRunning();
    };
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (toTheEnd) {
            if (clicked && !window.Job().running)
                application.quit();
            return;
        }
        if (closed || !reached())
            return;
        closed = true;
        std::printf(freezes ? "frozen\n" : "closing\n");
        std::fflush(stdout);
        if (freezes)
            std::this_thread::sleep_for(std::chrono::minutes(1));
        else if (byExit)
            ui->Exit1->trigger();
        else
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window.windowHandle());
    });
    watch.start(10);
    QTimer::singleShot(0, [&] {
        clicked = true;
        ui->btnDownload->click();
    });
    return application.exec();
}
