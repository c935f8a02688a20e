#pragma once

#include <string>

// The system's own sound player (Windows). Paths are UTF-8.
namespace platform {

// Plays a WAV file to its end; false when it could not be played (no audio
// device, no such file). Blocks while it plays: call it off the window's thread.
bool PlayWaveFileToEnd(const std::string &path);

} // namespace platform
