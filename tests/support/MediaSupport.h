#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// A clip of test picture and tone made by FFmpeg (H.264 and AAC in MP4).
bool MakeClip(const QString &path, int seconds, const QString &size);

// "audio", "video" or both, as ffprobe finds them in the file; sorted.
QStringList StreamKinds(const QString &path);

// Whether any process runs from the application's own FFmpeg.
bool EncoderRunning();

// Puts a copy of the real FFmpeg of the build into this program's encoder folder.
bool InstallRealEncoder();

} // namespace testsupport
