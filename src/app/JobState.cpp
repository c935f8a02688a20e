/*
 * Defines the job's shared flags and texts, starting false or empty.
 */
#include "app/JobState.h"

bool StopRequested = false;
bool CloseRequested = false;
bool WindowClosed = false;
QString EncoderError;
QString MediaDuration;
