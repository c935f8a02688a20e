#pragma once

#include <QtGlobal>

class MainWindow;

// The whole road from the pasted link to the converted file, run inside the
// Download click: link check, title, stream address, transfer into the temp
// folder, conversion into the output folder, outcome, clean-up and sound.
// Returns at once when a job is already running (a click on Download after
// Stop, while the stopped job is still ending).
void DownloadJob(MainWindow &form);

bool DownloadJobRunning();

// Results at or below this many bytes count as failed conversions.
inline constexpr qint64 SmallestResultBytes = 5000;
