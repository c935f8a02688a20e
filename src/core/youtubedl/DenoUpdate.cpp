/*
 * Drives one update as a chain of callbacks: latest tag, sums file, archive, unpacked program.
 * Each step either starts the next fetch or ends the update, and tag_ and sum_ carry what it
 * learnt to the later ones. The order matters, as the archive's address needs the tag and its
 * check needs the sum.
 */
#include "core/youtubedl/DenoUpdate.h"

#include "core/base/Files.h"
#include "core/base/ProgramVersion.h"
#include "core/base/ZipEntry.h"
#include "core/net/StreamTransfer.h"
#include "core/youtubedl/DenoRelease.h"
#include "core/youtubedl/JsRuntime.h"

#include <QDir>
#include <QFile>

namespace {

// A sums file is a line; Deno itself is about 100 MB, far below this.
constexpr qint64 SumFileSizeLimit = 64 * 1024;
constexpr qint64 LargestProgram = 1024LL * 1024 * 1024;

// The program out of the archive; both files are closed again, so that
// Windows lets them be removed or renamed.
bool Unpack(const QString &archivePath, const QString &programPath)
{
    QFile archive(archivePath);
    QFile program(programPath);
    // NewOnly refuses a path that already exists. The flush comes last so that a write failing at
    // the very end, as on a full disk, counts as a failure.
    return archive.open(QIODevice::ReadOnly) && program.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        && ExtractZipEntry(archive, DenoProgramInArchive(), program, LargestProgram) && program.flush();
}

} // namespace

DenoUpdate::DenoUpdate(ProgressSink &progress, QObject *parent) : ProgramUpdate(progress, parent)
{
}

void DenoUpdate::Start(const QString &releases, const QString &versionInUse)
{
    versionInUse_ = versionInUse;
    AskLatest(releases,
              [this](const QStringList &addresses, const QString &status) { LatestNamed(addresses, status); });
}

void DenoUpdate::LatestNamed(const QStringList &addresses, const QString &status)
{
    // The address that the redirect leads to comes first, then the one asked; the first that names
    // a tag is kept.
    for (const QString &address : addresses) {
        if (tag_.isEmpty())
            tag_ = DenoTagFromLatestLocation(address);
    }
    if (tag_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::NoLatestDeno, {Releases(), status}});
        return;
    }
    // An equal version ends here too: with "2.9.6" in use and the tag "v2.9.6" nothing more is
    // fetched.
    if (!IsOlderDenoVersion(versionInUse_, DenoVersionOfTag(tag_))) {
        End(FetchedProgramOutcome::UpToDate, OutsideMessage(versionInUse_));
        return;
    }
    FetchSmall(QStringLiteral("download/%1/%2.sha256sum").arg(tag_, DenoAssetName()), SumFileSizeLimit,
               [this](const QByteArray &sumFile, const QString &status) { SumFetched(sumFile, status); });
}

void DenoUpdate::SumFetched(const QByteArray &sumFile, const QString &status)
{
    sum_ = SumFromSha256File(sumFile);
    // One test covers both a failed fetch, which is told as empty bytes, and a file that holds no
    // sum.
    if (sum_.isEmpty()) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoSumNotFetched, {DenoVersionOfTag(tag_), status}});
        return;
    }
    // The folder must exist before FetchLarge, which writes its partial file there.
    if (!QDir().mkpath(OwnDenoFolder())) {
        End(FetchedProgramOutcome::Failed, {Texts::UpdateFolderNotMade, {QDir::toNativeSeparators(OwnDenoFolder())}});
        return;
    }
    FetchLarge(QStringLiteral("download/%1/%2").arg(tag_, DenoAssetName()), OwnDenoFolder(),
               [this](const StepOutcome &outcome, const QString &archive) { ArchiveFetched(outcome, archive); });
}

void DenoUpdate::ArchiveFetched(const StepOutcome &outcome, const QString &archive)
{
    const QString version = DenoVersionOfTag(tag_);
    if (!outcome.Succeeded()) {
        End(FetchedProgramOutcome::Failed,
            LargeFileFailure(outcome, Texts::DenoRefused, Texts::DenoNotFetched, version));
        return;
    }
    // Compared before anything is read out of the archive. sum_ is lowercase hex, so the other
    // side must be too.
    if (FileSha256(archive) != sum_) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoSumMismatch, {version}});
        return;
    }
    // NewPartial notes the path, so after a failure below End removes a half-written program along
    // with the archive.
    const QString program = NewPartial(OwnDenoFolder(), DenoProgramInArchive());
    if (!Unpack(archive, program)) {
        End(FetchedProgramOutcome::Failed, {Texts::DenoNotUnpacked, {version}});
        return;
    }
    // On failure PutInPlace has already called End with the reason.
    if (!PutInPlace(program, OwnDenoProgram()))
        return;
    // Written in the form that JsRuntimeVersion accepts, such as "deno 2.9.6".
    RememberProgramVersionLine(OwnDenoProgram(), QStringLiteral("deno ") + version);
    End(FetchedProgramOutcome::Updated, OutsideMessage(version));
}
