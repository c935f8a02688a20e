#pragma once

#include "OpenPgpTestKey.h"
#include "TestHttpServer.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// yt-dlp's release host as the update reads it, under "/releases" of the
// server: "latest" leads to the tag, where the sums file, its signature by
// the key and the program (under this system's asset name) are.
void ServeSignedRelease(TestHttpServer &host, const OpenPgpTestKey &key, const QString &tag, const QByteArray &sums,
                        const TestHttpServer::Response &program);

// The line of a sums file for the bytes under the name, as yt-dlp writes it.
QByteArray SumLine(const QByteArray &bytes, const QString &name);

} // namespace testsupport
