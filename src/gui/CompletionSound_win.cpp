#include "gui/CompletionSound.h"
#include "gui/SoundInterceptor.h"
#include "platform/PlatformSound.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <thread>

namespace {

// Whether the application that done goes back to still exists. The sound's
// thread may outlive it, so the flag is cleared under the lock while the
// application ends, and the hand-back happens under the same lock.
struct ApplicationLife {
    std::mutex mutex;
    QCoreApplication *application = nullptr;
};

// Never destroyed: a sound may still be playing while the program's statics go.
ApplicationLife &Life()
{
    static auto *life = new ApplicationLife;
    return *life;
}

void ForgetApplication()
{
    const std::lock_guard lock(Life().mutex);
    Life().application = nullptr;
}

void FollowApplication()
{
    const std::lock_guard lock(Life().mutex);
    if (Life().application == QCoreApplication::instance())
        return;
    Life().application = QCoreApplication::instance();
    qAddPostRoutine(ForgetApplication);
}

} // namespace

// Windows plays the file itself; the wait for its end runs beside the
// window's thread, and done comes back to that thread.
void PlaySoundThen(const QString &wavPath, std::function<void()> done)
{
    if (HeardByTest(wavPath)) {
        done();
        return;
    }
    FollowApplication();
    std::thread([path = wavPath.toStdString(), done = std::move(done)]() mutable {
        platform::PlayWaveFileToEnd(path);
        const std::lock_guard lock(Life().mutex);
        if (Life().application)
            QMetaObject::invokeMethod(Life().application, std::move(done), Qt::QueuedConnection);
    }).detach();
}
