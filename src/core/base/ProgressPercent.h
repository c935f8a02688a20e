#pragma once

#include "core/base/Text.h"

#include <QString>

// "0%", "100%", or the percentage of the bar's own position and maximum with
// both byte counts: "33% [ 1 KB / 3 KB ]".
QString ProgressPercentText(int position, int maximum, qint64 received, qint64 length, const SizeUnits &units = {});
