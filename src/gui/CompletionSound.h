#pragma once

#include <QString>

#include <functional>

// Plays a WAV file to its end before returning. The windows keep painting
// meanwhile but take no input. Without an audio device, or with a file that
// cannot be played, nothing is heard and nothing is reported.
void PlaySoundAndWait(const QString &wavPath);

// Tests hear the sound through this instead.
using SoundInterceptor = std::function<void(const QString &wavPath)>;
void SetSoundInterceptor(SoundInterceptor interceptor);
