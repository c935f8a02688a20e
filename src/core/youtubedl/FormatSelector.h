#pragma once

#include <QString>

// What youtube-dl is asked to fetch for each output profile.

// Whether the profile keeps only the sound.
bool IsAudioProfile(int profileIndex);

// The height of the profile's picture: its "-s WxH", "hd720"/"hd480", the
// "-target" standard's or the "scale=" filter's height; 0 when it names none.
int ProfilePictureHeight(int profileIndex);

// youtube-dl's format selector: the best audio alone for sound; for a
// picture, the best video no taller than the profile's plus the best audio,
// else the best single stream no taller, else the best there is.
QString FormatSelectorFor(int profileIndex);

// youtube-dl's order among the formats the selector allows, for a picture:
// the height first, then the protocol (a file over https before an HLS or
// DASH playlist of the same height, which the service may rank higher);
// empty for sound, where the service's own order stands.
QString FormatSortFor(int profileIndex);
