#pragma once

#include <QByteArray>

// yt-dlp's release key (armored) and its fingerprint (hex).
extern const QByteArray YtDlpReleaseKey;
extern const QByteArray YtDlpReleaseKeyFingerprint;

// The key whose signature an update of yt-dlp must carry: yt-dlp's own;
// tests put their own key here.
QByteArray &AcceptedYoutubeDlSigningKey();
