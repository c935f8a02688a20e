#pragma once

#include "core/base/CheckStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// Results of one check besides a version: the request failed, or the server
// did not answer with status 200. Empty means no other version.
extern const QString UpdateRequestFailed; // "error1"
extern const QString UpdateStatusNot200;  // "error2"

// The result for a body of the update information file: the 7 characters
// after the first "Version=" when they differ from the local version, else
// empty. The body is read as 8-bit text, one character per byte.
QString UpdateResultFromBody(const QByteArray &body, const QString &localVersion);

// How the two callers take a result.
bool AnnouncesNewVersion(const QString &result); // holds "."
bool IsUpdateFailure(const QString &result);     // holds "error"

// Waits of the update check; tests change them.
struct UpdateCheckTiming {
    int waitLimitSeconds = 8;
    int dailyCheckDelayMs = 6000;
};
UpdateCheckTiming &UpdateCheckTimings();
