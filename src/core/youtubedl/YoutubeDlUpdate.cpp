/*
 * Runs an update as a chain of callbacks, where each step starts the next only when its own check
 * passed: latest tag, sums, signature, program, version. What a later step needs waits in members:
 * the tag names the files to fetch, the sums are kept until their signature arrives, and the one
 * sum taken from them is kept until the program is there. A step that fails calls End with its
 * message and starts nothing more. The last step moves the program into place and records its
 * version.
 */
#include "core/youtubedl/YoutubeDlUpdate.h"

#include "core/base/ConsoleRun.h"
#include "core/base/Files.h"
#include "core/base/OpenPgp.h"
#include "core/net/StreamTransfer.h"
#include "core/youtubedl/YoutubeDlChoice.h"
#include "core/youtubedl/YoutubeDlRelease.h"
#include "core/youtubedl/YoutubeDlSigningKey.h"

#include <QDir>
#include <QFile>

const QString DefaultYoutubeDlReleases = QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases");

namespace {

// A sums file is a few kilobytes, its signature far less; anything far
// larger is not one.
constexpr qint64 SumsSizeLimit = 1024 * 1024;
constexpr qint64 SignatureSizeLimit = 64 * 1024;

} // namespace

int &FetchedVersionLimitMs()
{
    static int limit = 60000;
    return limit;
}

YoutubeDlUpdate::YoutubeDlUpdate(ProgressSink &progress, QObject *parent) : ProgramUpdate(progress, parent)
{
    // The limit covers a single run of the fetched program, so the timer must not fire again by
    // itself.
    versionLimit_.setSingleShot(true);
}

YoutubeDlUpdate::~YoutubeDlUpdate() = default;

void YoutubeDlUpdate::Start(const QString &releases, const QString &versionInUse)
{
    // Stored before the question goes out, because LatestNamed compares the tag with it.
    versionInUse_ = versionInUse;
    AskLatest(releases,
              [this](const QStringList &addresses, const QString &status) { LatestNamed(addresses, status); });
}

QString YoutubeDlUpdate::ReleaseFile(const QString &name) const
{
    return QStringLiteral("download/%1/%2").arg(tag_, name);
}

// The latest release is named by where its page leads.
void YoutubeDlUpdate::LatestNamed(const QStringList &addresses, const QString &status)
{
    // The first address that names a date version gives the tag; the later ones are then passed
    // over.
    for (const QString &address : addresses) {
        if (tag_.isEmpty())
            tag_ = TagFromLatestLocation(address);
    }
    if (tag_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::NoLatestRelease, {Releases(), status}});
        return;
    }
    // A version in use that is no date version counts as older, so the update goes on; an equal
    // one ends here as up to date.
    if (!IsOlderVersion(versionInUse_, tag_)) {
        End(FetchedProgramOutcome::UpToDate, OutsideMessage(versionInUse_));
        return;
    }
    FetchSmall(ReleaseFile(QStringLiteral("SHA2-256SUMS")), SumsSizeLimit,
               [this](const QByteArray &sums, const QString &status) { SumsFetched(sums, status); });
}

void YoutubeDlUpdate::SumsFetched(const QByteArray &sums, const QString &status)
{
    if (sums.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::SumsNotFetched, {tag_, status}});
        return;
    }
    // The bytes are kept exactly as fetched, since the signature is checked over them.
    sums_ = sums;
    FetchSmall(ReleaseFile(QStringLiteral("SHA2-256SUMS.sig")), SignatureSizeLimit,
               [this](const QByteArray &signature, const QString &) { SignatureFetched(signature); });
}

// The sums count only when yt-dlp's release key signed them; a missing
// signature is no signature.
void YoutubeDlUpdate::SignatureFetched(const QByteArray &signature)
{
    // An unreadable key is refused just like a wrong signature, so no sum is used without a key to
    // check it.
    const std::optional<OpenPgpKey> key = ReadOpenPgpKey(AcceptedYoutubeDlSigningKey());
    if (!key || CheckDetachedSignature(sums_, signature, *key) != SignatureCheck::Valid) {
        End(FetchedProgramOutcome::Failed, {Texts::UpdateNotSigned, {}});
        return;
    }
    // The sum is looked up only now, after the signature has vouched for the whole list.
    sum_ = SumForAsset(sums_, YoutubeDlAssetName());
    if (sum_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::SumsNameNoProgram, {tag_, YoutubeDlAssetName()}});
        return;
    }
    // The folder has to exist before the download, which is given it as its destination.
    if (!QDir().mkpath(OwnYoutubeDlFolder())) {
        End(FetchedProgramOutcome::Failed,
            {Texts::UpdateFolderNotMade, {QDir::toNativeSeparators(OwnYoutubeDlFolder())}});
        return;
    }
    FetchLarge(ReleaseFile(YoutubeDlAssetName()), OwnYoutubeDlFolder(),
               [this](const StepOutcome &outcome, const QString &partial) { ProgramFetched(outcome, partial); });
}

void YoutubeDlUpdate::ProgramFetched(const StepOutcome &outcome, const QString &partial)
{
    if (!outcome.Succeeded()) {
        End(FetchedProgramOutcome::Failed,
            LargeFileFailure(outcome, Texts::ProgramRefused, Texts::ProgramNotFetched, tag_));
        return;
    }
    // The sum is lowercase and not empty here, since SignatureFetched ends the update when
    // SumForAsset finds none.
    if (FileSha256(partial) != sum_) {
        End(FetchedProgramOutcome::Failed, {Texts::ProgramSumMismatch, {tag_}});
        return;
    }
    // Signed and whole: now it may run, once, to say what it is.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    versionRun_ = std::make_unique<ConsoleRun>();
    versionRun_->SeparateErrors();
    connect(versionRun_.get(), &ConsoleRun::Finished, this,
            [this, partial](const QString &output) { VersionTold(partial, output); });
    // The run is the receiver of this connection, so the connection goes when the run is
    // destroyed. The timer starts before the program does, so the start counts toward the limit
    // too.
    connect(&versionLimit_, &QTimer::timeout, versionRun_.get(), &ConsoleRun::Stop);
    versionLimit_.start(FetchedVersionLimitMs());
    versionRun_->Start(partial, {QStringLiteral("--version")}, OwnYoutubeDlFolder());
}

void YoutubeDlUpdate::VersionTold(const QString &partial, const QString &output)
{
    // Stopped first, so that a late timeout cannot reach a run that has already finished.
    versionLimit_.stop();
    if (Ended())
        return;
    // Only the first line counts. Output that is empty or no date version means that the program
    // did not start properly.
    const QString version = output.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (DateVersion(version).isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::FetchedProgramDoesNotStart, {tag_}});
        return;
    }
    // An equal version passes: with 2026.12.01 in use, a program that tells 2026.11.30 is refused
    // and one that tells 2026.12.01 is accepted.
    if (IsOlderVersion(version, versionInUse_)) {
        End(FetchedProgramOutcome::Failed, {Texts::FetchedProgramOlder, {version, versionInUse_}});
        return;
    }
    if (!PutInPlace(partial, OwnYoutubeDlProgram()))
        return;
    // Recorded only once the program stands at its final path, so a failed move leaves the
    // remembered version alone.
    RememberYoutubeDlVersion(OwnYoutubeDlProgram(), version);
    End(FetchedProgramOutcome::Updated, OutsideMessage(version));
}
