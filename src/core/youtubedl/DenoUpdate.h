#pragma once

#include "core/youtubedl/ProgramUpdate.h"

#include <QByteArray>
#include <QString>

// Brings Deno's latest release into our own folder, as youtube-dl's
// JavaScript runtime: asks the release page for the latest tag, and when it
// is newer than ours (or we have none) fetches the release's zip and its
// sum. The zip is checked against its sum, the program is taken out of it
// beside ours under a temporary name, made runnable and only then put in
// place; anything else leaves ours as it was. Deno signs nothing, so https
// and the sum are what vouch for it.
class DenoUpdate : public ProgramUpdate {
    Q_OBJECT

public:
    explicit DenoUpdate(ProgressSink &progress, QObject *parent = nullptr);

    // releases: Deno's release page; versionInUse: ours ("2.9.6"), or empty.
    void Start(const QString &releases, const QString &versionInUse);

private:
    void LatestNamed(const QStringList &addresses, const QString &status);
    void SumFetched(const QByteArray &sumFile, const QString &status);
    void ArchiveFetched(const StepOutcome &outcome, const QString &archive);

    QString versionInUse_;
    QString tag_;
    QByteArray sum_;
};
