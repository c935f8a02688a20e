#pragma once

#include <QString>

// Where a long step shows how far it has got: in the program, the main
// window's bar and the label laid over it. Position and maximum behave as a
// progress bar's do; a step keeps its positions within 0..maximum itself.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual int Maximum() const = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
    // A short text shown over the bar: a percentage, or what happens now.
    virtual void ShowText(const QString &text) = 0;
};
