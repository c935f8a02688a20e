/*
 * Turns the text of a youtube-dl failure into an outcome with a message kind and, where a phrase
 * points to one, advice. DescriptionRefusal drives it: the exit code is looked at first, then the
 * reason that YoutubeDlFailureReason draws from the output. The other functions test that reason
 * for fixed phrases, so the order in which they are asked decides which remedy wins when several
 * match.
 */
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

bool SuggestsOutdatedYoutubeDl(const QString &reason)
{
    // The apostrophe is listed both straight and curly, since a substring search does not treat
    // the two as equal.
    return SaysAnyOf(reason, {u"Unable to extract", u"confirm you're not a bot", u"confirm you\u2019re not a bot"});
}

bool WantsJsRuntime(const QString &reason)
{
    return SaysAnyOf(reason,
                     {u"JavaScript runtime", u"n challenge", u"nsig extraction", u"Signature extraction failed",
                      u"Requested format is not available", u"No video formats found"});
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
    if (reason.isEmpty())
        return silent ? StepOutcome::Sentence({Texts::CannotDownload}) : StepOutcome::Failure(unreadable);
    // An outcome has one kind, so a rate limit is preferred to an outdated program when the reason
    // suggests both.
    StepOutcome outcome =
        StepOutcome::Failure(OutsideMessage(reason),
                             SaysRateLimited(reason)                 ? JobMessageKind::RateLimited
                                 : SuggestsOutdatedYoutubeDl(reason) ? JobMessageKind::OutdatedYoutubeDl
                                                                     : JobMessageKind::Warning);
    // A missing runtime replaces the kind chosen above, even a rate limit. A sign-in only adds
    // advice: "Sign in to confirm you're not a bot" keeps the kind OutdatedYoutubeDl and gets
    // SignInNeeded.
    if (!givenRuntime && WantsJsRuntime(reason)) {
        outcome.kind = JobMessageKind::MissingJsRuntime;
        outcome.advice = {Texts::JsRuntimeNeeded};
    } else if (WantsSignIn(reason)) {
        outcome.advice = {Texts::SignInNeeded};
    }
    return outcome;
}
