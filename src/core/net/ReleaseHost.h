#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// What the updates of the programs we fetch (yt-dlp, Deno) share in asking
// a release host.

enum class FetchedProgramOutcome {
    UpToDate, // the release is not newer than the program in use
    Updated,  // ours was replaced by the release
    Failed,   // nothing changed: the update's text says why
};

// Whether a release host may be asked for programs: https only (plain http
// only on this machine's own loopback, where nobody between can answer).
bool IsSafeReleaseHost(const QString &releases);

// A reply that brought its whole answer with status 200.
bool FetchedWhole(QNetworkReply *reply);
// "HTTP 404", or the network's reason when no status came.
QString StatusOf(QNetworkReply *reply);

// The SHA-256 of a file in lowercase hex; empty when it cannot be read.
QByteArray FileSha256(const QString &path);

// The longest pause between an update's tries, in seconds: a busy host does
// not hold an update for long, whatever Retry-After says.
constexpr int UpdatePauseLimit = 10;
