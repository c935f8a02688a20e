#pragma once

#include "core/job/QueueFile.h"

#include <QString>

class Translator;

// What a row of the queue says: "<title> — <state>", the title being the
// link until youtube-dl has named the video; percent is that of the row in
// hand.
QString QueueRowText(const QueueEntry &entry, int percent, const Translator &translator);
