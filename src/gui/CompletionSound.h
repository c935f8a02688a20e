#pragma once

#include <QString>

#include <functional>

// Plays a WAV file and calls done when it has ended; nothing waits
// meanwhile. Without an audio device, or with a file that cannot be played,
// nothing is heard, nothing is reported, and done comes at once.
void PlaySoundThen(const QString &wavPath, std::function<void()> done);

// Tests hear the sound through this instead.
using SoundInterceptor = std::function<void(const QString &wavPath)>;
void SetSoundInterceptor(SoundInterceptor interceptor);
