#pragma once

#include "core/base/CheckStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// How one check ended.
enum class UpdateStatus {
    Answered,      // status 200: the version, if any, is in the answer
    RequestFailed, // no answer at all
    StatusNot200,  // an answer, but not the file (a redirect among them)
    TimedOut,      // nothing within the wait limit: counts as nothing new
};

struct UpdateAnswer {
    UpdateStatus status = UpdateStatus::TimedOut;
    // The server's version when it differs from ours; empty otherwise.
    QString version;

    // A version to offer: one that holds a dot.
    bool AnnouncesNewVersion() const { return status == UpdateStatus::Answered && version.contains(u'.'); }
    bool Failed() const { return status == UpdateStatus::RequestFailed || status == UpdateStatus::StatusNot200; }
    // Neither a failure nor any other version: ours is the newest.
    bool NothingNew() const { return !Failed() && version.isEmpty(); }
};

// The result for a body of the update information file: the 7 characters
// after the first "Version=" when they differ from the local version, else
// empty. The body is read as 8-bit text, one character per byte.
QString UpdateResultFromBody(const QByteArray &body, const QString &localVersion);

// Waits of the update check; tests change them.
struct UpdateCheckTiming {
    int waitLimitSeconds = 8;
    int dailyCheckDelayMs = 6000;
};
UpdateCheckTiming &UpdateCheckTimings();
