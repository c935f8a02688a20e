#pragma once

#include <QtGlobal>

// Results at or below this many bytes count as failed conversions.
inline constexpr qint64 SmallestResultBytes = 5000;

// What a download job has been told and whether it runs.
struct JobControl {
    bool stopRequested = false;
    bool closeRequested = false;
    // The main window has closed, by its close box or by Exit: the program
    // ends, so the job ends at once and starts nothing more.
    bool windowClosed = false;
    // A job is running: a click on Download while a stopped job is still
    // ending starts nothing.
    bool running = false;

    bool StopOrCloseRequested() const { return stopRequested || closeRequested || windowClosed; }
};
