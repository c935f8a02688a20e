#pragma once

#include <QString>

class ProgressSink;
struct JobControl;

enum class TransferOutcome {
    Complete,   // the body was read to its end
    Stopped,    // Stop or the window's close command ended it
    Failed,     // the address could not be opened, or the body ended short of its announced length
};

// Fetches the stream into the file, moving the progress by bytes and showing
// the percentage. Unless the outcome is Complete, no file is left.
// A file that cannot be created or written raises std::runtime_error, after
// removing what was written.
TransferOutcome DownloadFile(const QString &address, const QString &fileName, ProgressSink &progress,
                             const JobControl &job);

// Whether youtube-dl's output, without its closing line break, is one
// address that the transfer can open.
bool IsStreamAddress(const QString &address);

// The address as youtube-dl printed it, without its closing line break.
QString WithoutTrailingLineBreaks(const QString &address);
