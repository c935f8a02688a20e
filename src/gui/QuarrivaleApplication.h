#pragma once

#include <QApplication>

// Failures that a handler raises end that handler only: they are reported in
// one message box and the program goes on.
class QuarrivaleApplication : public QApplication {
public:
    QuarrivaleApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
