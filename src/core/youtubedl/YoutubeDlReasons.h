#pragma once

#include <QString>

// What youtube-dl's reason for a failure says about its remedy.

// The service changed its pages, or its check for robots: a newer youtube-dl
// most often mends it.
bool SuggestsOutdatedYoutubeDl(const QString &reason);

// youtube-dl cannot read the service's player without a JavaScript runtime:
// it says so, or finds no formats or cannot solve the stream's challenge.
bool WantsJsRuntime(const QString &reason);

// youtube-dl asks for a signed-in browser's cookies: for the sign-in check
// of the service, or an age check.
bool WantsSignIn(const QString &reason);
