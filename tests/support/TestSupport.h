#pragma once

#include "CoreTestSupport.h"
#include "gui/MessageBox.h"
#include "gui/QuarrivaleApplication.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

class QWidget;

namespace testsupport {

// Receives the addresses that the program asks the desktop to open
// (http, https and file), instead of the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// For tests of whole jobs through the window: the completion sound put in
// the application folder (its path as the job plays it; empty when it could
// not be copied), quick pauses (FFmpeg's log read every 100 ms, a retry's
// second lasting 20 ms) and no daily update check meanwhile.
QString PrepareForWholeJobs();
// The completion sound's path as a job plays it.
QString CompletionSoundFile();
// A program of the tests in a process of its own learns through this file
// that its watch page was asked for: the test serving the page writes it.
QString WatchPageAskedFile();

// Records every message box instead of showing it.
class MessageRecorder {
public:
    struct Message {
        QString text;
        QString caption;
        MessageIcon icon;
    };
    MessageRecorder();
    ~MessageRecorder();
    QList<Message> messages;
    // The messages' texts, in order.
    QStringList Texts() const;
    // The questions asked; each is answered with the answer of this text,
    // else the last (the one that Escape gives).
    QStringList questions;
    QString answer;
    // Each question's default answer and check box ("" when none), and
    // whether a check box is left ticked.
    QList<int> defaults;
    QStringList checkBoxes;
    bool tick = false;
};

// How much a widget's text changes its picture: the difference between the
// widget drawn with its text and drawn without it, summed over all pixels.
// Heavier strokes give more.
double InkOfText(QWidget *widget);

} // namespace testsupport

#define QUARRIVALE_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        testsupport::IsolatedUserFolders isolated;                                                                     \
        QuarrivaleApplication application(argc, argv);                                                                 \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
