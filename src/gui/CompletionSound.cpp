/*
 * Holds one replaceable function that receives a sound's path instead of the player; while it is
 * empty, HeardByTest returns false and playback goes ahead.
 */
#include "gui/CompletionSound.h"

#include "gui/SoundInterceptor.h"

namespace {
SoundInterceptor &SoundPlayInterceptor()
{
    static SoundInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetSoundInterceptor(SoundInterceptor interceptor)
{
    SoundPlayInterceptor() = std::move(interceptor);
}

bool HeardByTest(const QString &wavPath)
{
    if (!SoundPlayInterceptor())
        return false;
    SoundPlayInterceptor()(wavPath);
    return true;
}
