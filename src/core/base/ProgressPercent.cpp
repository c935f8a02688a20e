#include "core/base/ProgressPercent.h"

#include "core/base/Text.h"

QString ProgressPercentText(int position, int maximum, qint64 received, qint64 length, const SizeUnits &units)
{
    // The bar may count in units larger than a byte: its first unit is not
    // what tells that nothing has come yet.
    if (maximum == 0 || (position == 0 && received == 0))
        return QStringLiteral("0%");
    if (position == maximum)
        return QStringLiteral("100%");
    const int percent = static_cast<int>(100.0 / maximum * position);
    return QStringLiteral("%1% [ %2 / %3 ]")
        .arg(percent)
        .arg(FormatByteSize(received, units), FormatByteSize(length, units));
}
