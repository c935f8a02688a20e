#pragma once

#include "core/text/LanguagePack.h"

#include <QString>
#include <QStringList>

// Our youtube-dl: its folder in the application folder (with trailing
// delimiter) and its program; why it cannot run, or empty.
QString YoutubeDlFolder();
QString YoutubeDlProgram();
Message YoutubeDlMissing();

// youtube-dl's own reason for giving no address: its last line that starts
// with "ERROR:", without that prefix, on one line; empty when it gave none.
QString YoutubeDlFailureReason(const QString &output);
// Its warnings ("WARNING:" lines), each without that prefix, one a line.
QString YoutubeDlWarnings(const QString &output);

// The arguments given to youtube-dl: the video's description as JSON, for
// the format selector, with the cookies of the browser when one is named;
// the link is always the last and can never be taken for an option. Its
// warnings stay on (standard error, read apart from the JSON): they tell a
// youtube-dl too old for the service.
QStringList DescriptionArguments(const QString &link, const QString &formatSelector, const QString &cookiesBrowser = {},
                                 const QString &formatSort = {});
