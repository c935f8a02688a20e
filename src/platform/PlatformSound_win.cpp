#include "platform/PlatformSound.h"
#include "platform/WideText_win.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

bool PlayWaveFileToEnd(const std::string &path)
{
    // SND_NODEFAULT: a file that cannot be played stays silent instead of the system's beep.
    return PlaySoundW(Wide(path).c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) != FALSE;
}

} // namespace platform
