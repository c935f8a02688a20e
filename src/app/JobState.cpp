#include "app/JobState.h"

bool StopRequested = false;
bool CloseRequested = false;
QString EncoderError;
QString MediaDuration;
