#include "gui/CompletionSound.h"

#include <QAudioDevice>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace {
// A sound that never starts or never ends must not hold the window for long.
constexpr int StartLimitMs = 3000;
constexpr int PlayLimitMs = 30000;

SoundInterceptor &Interceptor()
{
    static SoundInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetSoundInterceptor(SoundInterceptor interceptor)
{
    Interceptor() = std::move(interceptor);
}

void PlaySoundAndWait(const QString &wavPath)
{
    if (Interceptor()) {
        Interceptor()(wavPath);
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty())
        return;

    QSoundEffect effect;
    QEventLoop loop;
    bool started = false;
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Ready && !started)
            effect.play();
        else if (effect.status() == QSoundEffect::Error)
            loop.quit();
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (effect.isPlaying())
            started = true;
        else if (started)
            loop.quit();
    });
    QTimer::singleShot(StartLimitMs, &loop, [&] {
        if (!started)
            loop.quit();
    });
    QTimer::singleShot(PlayLimitMs, &loop, &QEventLoop::quit);
    effect.setSource(QUrl::fromLocalFile(wavPath));
    if (effect.status() == QSoundEffect::Ready)
        effect.play();
    if (effect.status() != QSoundEffect::Error)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    effect.stop();
}
