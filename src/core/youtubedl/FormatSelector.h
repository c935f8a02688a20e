#pragma once

#include <QString>

struct OutputProfile;

// What youtube-dl is asked to fetch for each output profile.

// youtube-dl's format selector: the best audio alone for sound; for a
// picture, the best video no taller than the profile's plus the best audio,
// else the best single stream no taller, else the best there is.
QString FormatSelectorFor(const OutputProfile &profile);

// youtube-dl's order among the formats the selector allows, for a picture:
// the height first, then the protocol (a file over https before an HLS or
// DASH playlist of the same height, which the service may rank higher). Then,
// unless every stream is to be encoded, the codecs the profile can copy
// (H.264, AAC) before others of the same height and protocol. Empty for
// sound that cannot be copied, where the service's own order stands.
QString FormatSortFor(const OutputProfile &profile, bool alwaysEncode = false);
