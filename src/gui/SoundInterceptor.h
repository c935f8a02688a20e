#pragma once

#include <QString>

// Whether a test hears the sound instead (it has been told of it then).
bool HeardByTest(const QString &wavPath);
