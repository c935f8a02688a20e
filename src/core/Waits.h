#pragma once

#include <functional>

// Waits on the window thread that keep the window alive and never spin.

// Sleeps until an event comes or the time is up, and handles what came.
void WaitForEvents(int milliseconds);
// Handles events for this long, sleeping between them; pending events are
// handled at least once.
void WaitWithMessages(int milliseconds);
// Handles events, sleeping between them, until done() holds or the time is
// up; done() is asked at once and after every wake. True when it held.
bool WaitUntil(int milliseconds, const std::function<bool()> &done);
