#pragma once

#include <QString>

// Results at or below this many bytes count as failed conversions.
inline constexpr qint64 SmallestResultBytes = 5000;

// What one download job shares with the steps it runs and with the handlers
// that run inside it (Stop, the window's close command). The job owns it and
// hands it down; only the window thread touches it.
struct JobControl {
    bool stopRequested = false;
    bool closeRequested = false;
    // The main window has closed, by its close box or by Exit: the program
    // ends as soon as the job has returned, so the job starts nothing more.
    bool windowClosed = false;
    QString encoderError;    // empty: no conversion failure recognised
    QString mediaDuration;   // the source's length as read from the encoder log
    // A job is running: a click on Download while a stopped job is still
    // ending starts nothing.
    bool running = false;

    bool StopOrCloseRequested() const { return stopRequested || closeRequested; }
};
