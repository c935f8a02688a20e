#pragma once

#include <QString>
#include <QStringList>

// Splits an argument line into arguments by the rules Windows programs use:
// blanks separate, double quotes group (and are dropped), a backslash before
// a double quote escapes it, 2n backslashes before a quote give n.
QStringList SplitCommandLine(const QString &line);
