#pragma once

#include <QString>

// State shared by the download job and the handlers that run inside it.
// Only the window thread touches it.
extern bool StopRequested;
extern bool CloseRequested;
// The main window has closed, by its close box or by Exit: the program ends
// as soon as the running job has returned, so the job starts nothing more.
extern bool WindowClosed;
extern QString EncoderError;   // empty: no conversion failure recognised
extern QString MediaDuration;  // the source's length as read from the encoder log
