#pragma once

#include <QString>

class QLabel;
class QProgressBar;

// Fetches the stream into the file, moving the bar by bytes and showing the
// percentage on the label. True when the body was read to its end; false
// when the address could not be opened (no file is left) or Stop or the
// window's close command ended the transfer (the partial file is deleted).
// A file that cannot be created or written raises std::runtime_error.
bool DownloadFile(const QString &address, const QString &fileName, QProgressBar *bar, QLabel *label);

// The address as youtube-dl printed it, without its closing line break.
QString WithoutTrailingLineBreaks(const QString &address);
