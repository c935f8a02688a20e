#pragma once

#include <QString>

#include <functional>

// The body at the address, decoded from UTF-8 in one piece; empty when
// nothing could be fetched. An error page's body counts like any other. The
// window keeps handling its events while the page arrives. The read ends
// early, with nothing, when cancelled() turns true or when no byte has come
// for the stall limit of requests; a body longer than PageSizeLimit is cut
// there.
QString HttpGetText(const QString &address, const std::function<bool()> &cancelled = {});

inline constexpr qint64 PageSizeLimit = 8 * 1024 * 1024;