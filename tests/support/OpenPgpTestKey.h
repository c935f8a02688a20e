#pragma once

#include "RsaTestKey.h"

#include <QByteArray>

namespace testsupport {

// An OpenPGP key made for one test, as "gpg --quick-generate-key" would make
// it: a version 4 RSA key with a user ID and its self-signature. It signs
// documents as "gpg --detach-sign" does.
class OpenPgpTestKey {
public:
    OpenPgpTestKey();

    // The exported public key, armored or binary.
    QByteArray PublicKey(bool armored = true) const;
    QByteArray Fingerprint() const;
    // A detached binary signature of data, over SHA-256 (8), SHA-384 (9) or
    // SHA-512 (10).
    QByteArray Sign(const QByteArray &data, int hashAlgorithm = 10) const;

private:
    QByteArray KeyBody() const;
    QByteArray SignatureOver(int type, const QByteArray &prefix, int hashAlgorithm) const;

    RsaTestKey rsa_;
    QByteArray keyBody_;
};

// Binary OpenPGP data in ASCII armor of the kind ("PUBLIC KEY BLOCK", "SIGNATURE").
QByteArray Armored(const QByteArray &kind, const QByteArray &binary);

} // namespace testsupport
