#include "core/youtubedl/YoutubeDlReasons.h"

#include "core/youtubedl/YoutubeDlRun.h"
#include "platform/YoutubeDlLaunch.h"

#include <QStringView>

#include <algorithm>
#include <initializer_list>

namespace {

bool SaysAnyOf(const QString &reason, std::initializer_list<QStringView> signs)
{
    return std::any_of(signs.begin(), signs.end(),
                       [&reason](QStringView sign) { return reason.contains(sign, Qt::CaseInsensitive); });
}

} // namespace

bool SuggestsOutdatedYoutubeDl(const QString &said)
{
    // A stale youtube-dl cannot solve the player's challenges, finds only the
    // storyboard pictures (which our selectors' fallbacks never take), or
    // is told by the service that its client is too old.
    return SaysAnyOf(said,
                     {u"Unable to extract", u"n challenge solving failed", u"Signature solving failed",
                      u"No supported JavaScript runtime", u"Only images are available",
                      u"Requested format is not available", u"No video formats found", u"not available on this app",
                      u"Failed to extract any player response"});
}

bool WantsJsRuntime(const QString &reason)
{
    return SaysAnyOf(reason,
                     {u"JavaScript runtime", u"n challenge", u"nsig extraction", u"Signature extraction failed",
                      u"Requested format is not available", u"No video formats found"});
}

bool SaysSessionLimited(const QString &reason)
{
    return SaysAnyOf(reason,
                     {u"rate-limited by YouTube for up to an hour", u"content isn't available, try again later",
                      u"content isn\u2019t available, try again later"});
}

bool SaysRateLimited(const QString &reason)
{
    return SaysAnyOf(reason,
                     {u"HTTP Error 429", u"Too Many Requests", u"rate-limited", u"rate limited", u"try again later"});
}

bool WantsSignIn(const QString &reason)
{
    return SaysAnyOf(reason, {u"Sign in to confirm", u"--cookies", u"cookies-from-browser"});
}

StepOutcome DescriptionRefusal(int exitCode, const QString &said, bool silent, const Message &unreadable,
                               bool givenRuntime)
{
    // Our Windows launcher tells that it found no yt-dlp by its exit code.
    if (exitCode == platform::NoYtDlpExitCode)
        return StepOutcome::Failure({Texts::NoYtDlpFound});
    const QString reason = YoutubeDlFailureReason(said);
    StepOutcome outcome = !reason.isEmpty() ? StepOutcome::Failure(OutsideMessage(reason))
        : silent                            ? StepOutcome::Sentence({Texts::CannotDownload})
                                            : StepOutcome::Failure(unreadable);
    // Its error says what went wrong; only without one do its warnings tell
    // whether it is too old for the service (it warns of a missing runtime
    // before a private video's error too).
    const QString signs = reason.isEmpty() ? YoutubeDlWarnings(said) : reason;
    if (SaysSessionLimited(reason)) {
        outcome.kind = JobMessageKind::SessionLimited;
    } else if (SaysRateLimited(reason)) {
        outcome.kind = JobMessageKind::RateLimited;
    } else if (WantsSignIn(reason)) {
        // The service's check for robots flags the address, not youtube-dl:
        // a signed-in browser's cookies pass it, a newer youtube-dl rarely.
        outcome.advice = {Texts::SignInNeeded};
    } else if (!givenRuntime && WantsJsRuntime(signs)) {
        outcome.kind = JobMessageKind::MissingJsRuntime;
        outcome.advice = {Texts::JsRuntimeNeeded};
    } else if (SuggestsOutdatedYoutubeDl(signs)) {
        outcome.kind = JobMessageKind::OutdatedYoutubeDl;
    }
    return outcome;
}
