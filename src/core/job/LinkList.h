#pragma once

#include "core/job/VideoLink.h"

#include <QList>
#include <QString>
#include <QStringList>

// The watch links in typed, pasted or dropped text: separated by blanks or
// line breaks, each normalised as a single pasted link is, in the order
// given and each once; what is no link of the video service is left out.
QList<WatchLink> LinksIn(const QString &text);
// The text's words, as they are separated by blanks or line breaks.
QStringList WordsIn(const QString &text);
