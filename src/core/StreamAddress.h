#pragma once

#include <QString>
#include <QStringList>

struct JobControl;

// Runs a program directly (no command interpreter) in the working folder and
// returns everything it wrote to standard output and standard error, in the
// order written, decoded from the system's 8-bit encoding. A zero byte cuts
// off the rest of its 255-byte chunk. Empty when the program cannot start.
// Stop and the window's close command end the program and all it started.
// Of an output longer than the two limits, the head and the tail are kept.
inline constexpr qsizetype CaptureHeadLimit = 16 * 1024 * 1024;
inline constexpr qsizetype CaptureTailLimit = 64 * 1024;
QString RunConsoleCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const JobControl &job);

// youtube-dl's output for the link: the address of one stream that holds both
// sound and picture, followed by a line break; or an error text.
QString ResolveStreamAddress(const QString &link, const JobControl &job);

// youtube-dl's own reason for giving no address: its last line that starts
// with "ERROR:", without that prefix, on one line; empty when it gave none.
QString YoutubeDlFailureReason(const QString &output);

// The arguments given to youtube-dl; the link is always the last and can
// never be taken for an option.
QStringList StreamAddressArguments(const QString &link);
