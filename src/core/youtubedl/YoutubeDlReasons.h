#pragma once

#include "core/text/StepOutcome.h"

#include <QString>

// What youtube-dl's reason for a failure says about its remedy.

// The service changed its pages or its player, or tells an old client: a
// newer youtube-dl most often mends it (its error, or its warnings).
bool SuggestsOutdatedYoutubeDl(const QString &said);

// youtube-dl cannot read the service's player without a JavaScript runtime:
// it says so, or finds no formats or cannot solve the stream's challenge.
bool WantsJsRuntime(const QString &reason);

// The service refuses more requests for a while (HTTP 429, "rate-limited").
bool SaysRateLimited(const QString &reason);
// ... for the whole session, for up to an hour ("This content isn't
// available, try again later", about 300 videos an hour).
bool SaysSessionLimited(const QString &reason);

// youtube-dl asks for a signed-in browser's cookies: for the sign-in check
// of the service, or an age check.
bool WantsSignIn(const QString &reason);

// Why youtube-dl gave no description it could be read from: its exit code,
// what it said (standard error and output), whether it said nothing at all,
// why its output could not be read, and whether it was given a JavaScript
// runtime. The remedy a newer youtube-dl, the runtime or a sign-in brings
// goes with it; a limit of requests is told by its kind.
StepOutcome DescriptionRefusal(int exitCode, const QString &said, bool silent, const Message &unreadable,
                               bool givenRuntime);
