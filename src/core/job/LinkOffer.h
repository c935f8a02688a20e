#pragma once

#include <QString>

// The text the address box takes from the clipboard or a drop, or empty when
// it takes nothing: an accepted watch link, or several and nothing else
// (their normal forms, one a blank), offered while no job
// runs, and only into a box that is empty or still holds the link of the job
// that ended last (never over what the person has typed since).
QString OfferedLink(const QString &offered, const QString &box, const QString &lastJobLink, bool jobRunning);
