#pragma once

#include "core/youtubedl/ProgramUpdate.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <memory>

class ConsoleRun;

// Brings yt-dlp's latest release into our own folder: asks the release page
// which tag is the latest, and when it is newer than the version in use,
// fetches the release's SHA-256 sums, their signature and the program. The
// sums count only with a valid signature of yt-dlp's release key; the
// program is written beside ours under a temporary name, compared with its
// sum, made runnable and only then put in place; anything else leaves the
// previous program as it was. Nothing fetched is run before its sum matched;
// then it must start and tell a version no older than the one in use (the
// tag is not among what is signed), and that version is the one recorded.
class YoutubeDlUpdate : public ProgramUpdate {
    Q_OBJECT

public:
    explicit YoutubeDlUpdate(ProgressSink &progress, QObject *parent = nullptr);
    ~YoutubeDlUpdate() override;

    // releases: the release page ("https://github.com/yt-dlp/yt-dlp/releases"),
    // whose "latest" leads to "tag/<tag>" and whose files are under
    // "download/<tag>/". versionInUse: the version of the youtube-dl in use.
    void Start(const QString &releases, const QString &versionInUse);

private:
    void LatestNamed(const QStringList &addresses, const QString &status);
    void SumsFetched(const QByteArray &sums, const QString &status);
    void SignatureFetched(const QByteArray &signature);
    void ProgramFetched(const StepOutcome &outcome, const QString &partial);
    void VersionTold(const QString &partial, const QString &output);
    QString ReleaseFile(const QString &name) const;

    QString versionInUse_;
    QString tag_;
    QByteArray sums_;
    QByteArray sum_;
    std::unique_ptr<ConsoleRun> versionRun_;
    QTimer versionLimit_;
};

// How long the fetched program may take to tell its version; tests shorten it.
int &FetchedVersionLimitMs();

// The release page of yt-dlp, where the program looks unless the setting
// names another.
extern const QString DefaultYoutubeDlReleases;
