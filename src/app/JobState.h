#pragma once

#include <QString>

// State shared by the download job and the handlers that run inside it.
// Only the window thread touches it.
extern bool StopRequested;
extern bool CloseRequested;
extern QString EncoderError;   // empty: no conversion failure recognised
extern QString MediaDuration;  // the source's length as read from the encoder log
