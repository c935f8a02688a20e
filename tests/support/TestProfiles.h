#pragma once

#include "core/encoder/OutputProfiles.h"

#include <QtGlobal>

namespace testsupport {

// The profile of this label; a test naming a label no profile has stops at once.
inline const OutputProfile &NamedProfile(QStringView label)
{
    const OutputProfile *profile = ProfileLabelled(label);
    if (!profile)
        qFatal("No output profile is labelled \"%s\"", qPrintable(label.toString()));
    return *profile;
}

// The profiles the tests use most.
inline const OutputProfile &Mp3Profile()
{
    return NamedProfile(u"MP3 Audio Standard Quality (128 Kbit/s, 48 kHz)");
}
inline const OutputProfile &Mp4Profile()
{
    return NamedProfile(u"MPEG-4 Video (MP4)");
}
inline const OutputProfile &WavProfile()
{
    return NamedProfile(u"Wave Audio (WAV)");
}
inline const OutputProfile &WebHdProfile()
{
    return NamedProfile(u"H.264 Web HD Video (MP4)");
}
// VP8 at 720p, best quality: seconds for a short clip.
inline const OutputProfile &SlowWebmProfile()
{
    return NamedProfile(u"WebM HD Video (WEBM)");
}

} // namespace testsupport
