#pragma once

#include "core/base/ProgressSink.h"

#include <algorithm>
#include <limits>

// One half of a bar, for a step that runs in two passes of the same length:
// each pass sets its own range and position, the bar shows them in its
// first or second half.
class ProgressHalf : public ProgressSink {
public:
    ProgressHalf(ProgressSink &bar, bool second) : bar_(bar), second_(second) {}
    int Maximum() const override { return maximum_; }
    void SetMaximum(int maximum) override
    {
        maximum_ = std::min(maximum, std::numeric_limits<int>::max() / 2);
        bar_.SetMaximum(2 * maximum_);
        SetPosition(position_);
    }
    int Position() const override { return position_; }
    void SetPosition(int position) override
    {
        position_ = std::clamp(position, 0, maximum_);
        bar_.SetPosition((second_ ? maximum_ : 0) + position_);
    }
    void ShowText(const QString &text) override { bar_.ShowText(text); }

private:
    ProgressSink &bar_;
    bool second_;
    int maximum_ = 0;
    int position_ = 0;
};
