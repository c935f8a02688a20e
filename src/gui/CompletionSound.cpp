#include "gui/CompletionSound.h"

#include "gui/SoundInterceptor.h"

namespace {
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

bool HeardByTest(const QString &wavPath)
{
    if (!Interceptor())
        return false;
    Interceptor()(wavPath);
    return true;
}
