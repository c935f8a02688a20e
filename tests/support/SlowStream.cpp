/*
 * Builds a response that the test server sends in equal, paused pieces.
 */
#include "SlowStream.h"

namespace testsupport {

TestHttpServer::Response SlowStream(const QByteArray &body, qint64 pieceSize, int pauseMs)
{
    TestHttpServer::Response stream;
    stream.body = body;
    if (pauseMs > 0 && pieceSize > 0) {
        // The extra piece covers the remainder: 10 bytes in pieces of 4 give 3.
        stream.pieces.assign(body.size() / pieceSize + 1, pieceSize);
        stream.pauseBetweenPiecesMs = pauseMs;
    }
    return stream;
}

} // namespace testsupport
