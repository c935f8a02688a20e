#pragma once

#include <QApplication>

// The windows' handlers report their own failures (ReportedHandler.h); a
// failure that still reaches the event loop gets the same one report here,
// and the program goes on.
class QuarrivaleApplication : public QApplication {
public:
    QuarrivaleApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
