/*
 * Sets up a release host whose answers hang together: the redirect names the tag, the files lie
 * under that tag, and the signature is made over the same bytes that are served as the sums.
 */
#include "SignedReleaseHost.h"

#include "core/youtubedl/YoutubeDlRelease.h"

#include <QCryptographicHash>

namespace testsupport {

void ServeSignedRelease(TestHttpServer &host, const OpenPgpTestKey &key, const QString &tag, const QByteArray &sums,
                        const TestHttpServer::Response &program)
{
    TestHttpServer::Response latest;
    latest.status = 302;
    latest.extraHeaders = {"Location: /releases/tag/" + tag.toUtf8()};
    host.Route(QStringLiteral("/releases/latest"), latest);
    TestHttpServer::Response sumsFile;
    sumsFile.body = sums;
    host.Route(QStringLiteral("/releases/download/%1/SHA2-256SUMS").arg(tag), sumsFile);
    TestHttpServer::Response signature;
    // Signed once, here, with the default SHA-512, so other sums need another call to get a
    // matching signature.
    signature.body = key.Sign(sums);
    host.Route(QStringLiteral("/releases/download/%1/SHA2-256SUMS.sig").arg(tag), signature);
    host.Route(QStringLiteral("/releases/download/%1/%2").arg(tag, YoutubeDlAssetName()), program);
}

QByteArray SumLine(const QByteArray &bytes, const QString &name)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + '\n';
}

} // namespace testsupport
