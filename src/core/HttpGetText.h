#pragma once

#include <QString>

// The whole body at the address, decoded from UTF-8 in one piece; empty when
// nothing could be fetched. An error page's body counts like any other. The
// window keeps handling its events while the page arrives.
QString HttpGetText(const QString &address);
