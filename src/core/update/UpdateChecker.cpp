#include "core/update/UpdateChecker.h"

#include "BuildConfig.h"
#include "core/base/Files.h"
#include "core/update/UpdateCheck.h"
#include "core/update/UpdateWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

UpdateChecker::~UpdateChecker()
{
    EndUpdateWorkers();
}

QString UpdateChecker::Check()
{
    const auto slot = std::make_shared<UpdateResultSlot>();
    try {
        const QString localVersion = GetFileVersionText(QCoreApplication::applicationFilePath());
        if (!StartUpdateWorker(slot, QUrl(QString::fromUtf8(BuildConfig::UpdateInfoUrl)), localVersion))
            return {};
        // The worker's end wakes the wait; the tick makes sure the clock is looked at.
        QTimer tick;
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        while (!slot->Delivered()) {
            const qint64 elapsed = clock.elapsed();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (elapsed / 1000 >= UpdateCheckTimings().waitLimitSeconds)
                break;
        }
    } catch (...) {
        // Whatever the worker has delivered by now is the answer.
    }
    return slot->Delivered() ? slot->Result() : QString();
}
