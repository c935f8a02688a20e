/*
 * Finds a JavaScript runtime for youtube-dl and builds the option that names it. FindJsRuntime
 * first lists the runnable programs in order of preference, then asks them one at a time for their
 * version, each unusable answer leading to the next question. A JsRuntime with an empty program
 * stands for none found, and JsRuntimeArguments then gives no arguments.
 */
#include "core/youtubedl/JsRuntime.h"

#include "core/base/Files.h"
#include "core/base/Processes.h"
#include "core/base/ProgramVersion.h"
#include "core/youtubedl/YoutubeDlRelease.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVersionNumber>

namespace {

// The first youtube-dl that takes --js-runtimes.
const QString FirstYoutubeDlWithRuntimes = QStringLiteral("2025.11.12");

// A program not yet asked for its version; kind decides how its answer is read.
struct Candidate {
    JsRuntimeKind kind;
    QString program;
};

QList<Candidate> Candidates(const QString &chosen)
{
    // The order of the list is the order of preference. The same program may stand in it twice, as
    // when the chosen one is also on the PATH.
    QList<Candidate> candidates;
    if (IsRunnableFile(chosen)) {
        const bool node = QFileInfo(chosen).fileName().startsWith(QLatin1String("node"), Qt::CaseInsensitive);
        candidates << Candidate{node ? JsRuntimeKind::Node : JsRuntimeKind::Deno, chosen};
    }
    const QString deno = QStandardPaths::findExecutable(QStringLiteral("deno"));
    if (IsRunnableFile(deno))
        candidates << Candidate{JsRuntimeKind::Deno, deno};
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (IsRunnableFile(node))
        candidates << Candidate{JsRuntimeKind::Node, node};
    if (IsRunnableFile(OwnDenoProgram()))
        candidates << Candidate{JsRuntimeKind::Deno, OwnDenoProgram()};
    return candidates;
}

// Asks each candidate in turn for its version; the first usable one is it.
void TryCandidates(QList<Candidate> candidates, QPointer<QObject> context, std::function<void(const JsRuntime &)> done)
{
    // Even with nothing left to ask, the answer goes through the event loop, so done is not called
    // from inside FindJsRuntime.
    if (candidates.isEmpty()) {
        QTimer::singleShot(0, context, [done] { done({}); });
        return;
    }
    const Candidate candidate = candidates.takeFirst();
    ReadProgramVersionLine(candidate.program, context, [candidate, candidates, context, done](const QString &line) {
        // A line that does not match gives an empty version, which is not usable, so a broken
        // program just passes the turn to the next.
        const QString version = JsRuntimeVersion(candidate.kind, line);
        if (IsUsableJsRuntime(candidate.kind, version))
            done({candidate.kind, QDir::toNativeSeparators(candidate.program), version});
        else if (context)
            TryCandidates(candidates, context, done);
    });
}

} // namespace

QString JsRuntime::Name() const
{
    return kind == JsRuntimeKind::Deno ? QStringLiteral("Deno") : QStringLiteral("Node");
}

QString OwnDenoFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quarrivale/js/");
}

QString OwnDenoProgram()
{
    return OwnDenoFolder() + ProgramFileName(QStringLiteral("deno"));
}

QString JsRuntimeVersion(JsRuntimeKind kind, const QString &firstLine)
{
    // A space or the line's end must follow the number, so "deno 2.9.6-rc" is refused. Node's
    // pattern takes the whole line, so "v21.0.0-nightly" is refused as well.
    static const QRegularExpression deno(QStringLiteral("^deno (\\d{1,4}\\.\\d{1,4}\\.\\d{1,4})(?: |$)"));
    static const QRegularExpression node(QStringLiteral("^v(\\d{1,4}\\.\\d{1,4}\\.\\d{1,4})$"));
    const QRegularExpressionMatch match = (kind == JsRuntimeKind::Deno ? deno : node).match(firstLine.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

bool IsUsableJsRuntime(JsRuntimeKind kind, const QString &version)
{
    if (version.isEmpty())
        return false;
    // Only the major number counts: Deno "2.0.0" passes and "1.46.3" does not, Node "20.0.0"
    // passes and "18.20.4" does not.
    return QVersionNumber::fromString(version).majorVersion() >= (kind == JsRuntimeKind::Deno ? 2 : 20);
}

void FindJsRuntime(const QString &chosen, QObject *context, std::function<void(const JsRuntime &)> done)
{
    TryCandidates(Candidates(chosen), context, std::move(done));
}

QStringList JsRuntimeArguments(const QString &youtubeDlVersion, const JsRuntime &runtime)
{
    // A youtube-dl version that DateVersion cannot read gets no option either, since it cannot be
    // placed before or after the first that takes it.
    if (runtime.IsEmpty() || DateVersion(youtubeDlVersion).isEmpty()
        || IsOlderVersion(youtubeDlVersion, FirstYoutubeDlWithRuntimes))
        return {};
    const QString name = runtime.kind == JsRuntimeKind::Deno ? QStringLiteral("deno") : QStringLiteral("node");
    // Two separate arguments, for example "--js-runtimes" and "deno:/usr/bin/deno".
    return {QStringLiteral("--js-runtimes"), name + QLatin1Char(':') + runtime.program};
}
