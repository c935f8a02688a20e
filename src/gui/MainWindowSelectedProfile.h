#pragma once

#include <QString>

// The output profile and volume boost chosen in the main window's lists,
// read at the moment of the call.
QString GetOutputExtension();
QString BuildEncoderArguments(const QString &source, const QString &destination);
