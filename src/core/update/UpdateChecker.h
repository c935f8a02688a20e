#pragma once

#include <QString>

// Asks the maker's server for the newest version. Each check runs on a thread
// of its own; the checker ends the ones still running when it goes away.
class UpdateChecker {
public:
    UpdateChecker() = default;
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker &) = delete;
    UpdateChecker &operator=(const UpdateChecker &) = delete;

    // One whole check, waiting a few seconds at most while the windows stay
    // responsive: empty, "error1", "error2" or the other version.
    QString Check();
};
