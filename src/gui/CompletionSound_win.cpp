#include "gui/CompletionSound.h"

#include "gui/SoundInterceptor.h"
#include "platform/PlatformSound.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

// Windows plays the file itself; the wait for its end runs beside the
// window's thread, and done comes back to that thread.
void PlaySoundThen(const QString &wavPath, std::function<void()> done)
{
    if (HeardByTest(wavPath)) {
        done();
        return;
    }
    QPointer<QCoreApplication> application(QCoreApplication::instance());
    std::thread([path = wavPath.toStdString(), done = std::move(done), application]() mutable {
        platform::PlayWaveFileToEnd(path);
        if (application)
            QMetaObject::invokeMethod(application, std::move(done), Qt::QueuedConnection);
    }).detach();
}
