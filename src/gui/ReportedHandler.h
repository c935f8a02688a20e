#pragma once

#include "gui/MessageBox.h"

#include <exception>

// Wraps a window's handler for connect(): a failure inside it is reported
// here, with the application's one report, and never unwinds through the
// toolkit's own frames (which Qt does not support).
template <class Window>
auto Reported(Window *window, void (Window::*handler)())
{
    return [window, handler] {
        try {
            (window->*handler)();
        } catch (const std::exception &error) {
            ReportUnhandledError(error);
        }
    };
}

// The same for a handler that takes what a call back gives.
template <class Window, class Argument>
auto Reported(Window *window, void (Window::*handler)(const Argument &))
{
    return [window, handler](const Argument &argument) {
        try {
            (window->*handler)(argument);
        } catch (const std::exception &error) {
            ReportUnhandledError(error);
        }
    };
}
