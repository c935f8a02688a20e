#include "core/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

void WaitForEvents(int milliseconds)
{
    // A timer, not a nested event loop: a nested loop returns at once while
    // the application is quitting, and its caller would spin.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(std::max(milliseconds, 0));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitWithMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (qint64 left = milliseconds - clock.elapsed(); left > 0; left = milliseconds - clock.elapsed())
        WaitForEvents(static_cast<int>(left));
}

bool WaitUntil(int milliseconds, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        if (done())
            return true;
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0)
            return false;
        WaitForEvents(static_cast<int>(left));
    }
}
