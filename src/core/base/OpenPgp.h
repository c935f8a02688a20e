#pragma once

#include <QByteArray>

#include <optional>

// An OpenPGP public key as far as checking signatures needs it: a version 4
// RSA key.
struct OpenPgpKey {
    QByteArray fingerprint; // 20 bytes
    QByteArray modulus;     // big-endian
    QByteArray exponent;
    QByteArray KeyId() const { return fingerprint.right(8); }
};

// The primary key of an exported public key, armored ("-----BEGIN PGP PUBLIC
// KEY BLOCK-----") or binary; none when it holds no version 4 RSA key.
std::optional<OpenPgpKey> ReadOpenPgpKey(const QByteArray &exported);

enum class SignatureCheck {
    Valid,      // made by the key over exactly these bytes
    Unreadable, // not a version 4 RSA signature of a binary document we can read
    OtherKey,   // made by another key
    Mismatch,   // the key's, but not of these bytes (or damaged)
};

// Checks a detached signature (binary, as "gpg --detach-sign" makes it, or
// armored) of data against the key.
SignatureCheck CheckDetachedSignature(const QByteArray &data, const QByteArray &signature, const OpenPgpKey &key);

// An armored block's bytes; binary input is given back as it is.
QByteArray Dearmored(const QByteArray &text);
