#pragma once

#include "TestHttpServer.h"

namespace testsupport {

// The body in pieces of this size with a pause after each, so that a Stop,
// a close or a kill lands while it is on its way; no pause: all at once.
TestHttpServer::Response SlowStream(const QByteArray &body, qint64 pieceSize, int pauseMs);

} // namespace testsupport
