/*
 * Builds the bytes of an OpenPGP key and its signatures by hand, on top of an RSA key that signs
 * digests. The constructor fixes the key body once; the fingerprint, the exported key and the
 * signatures all derive from that body. The helpers nest: numbers become MPIs or subpackets, those
 * fill a packet body, and armor wraps finished packets as text.
 */
#include "OpenPgpTestKey.h"

#include <QCryptographicHash>

namespace testsupport {

namespace {

QByteArray BigEndian(quint32 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

// A new-format header whose length field grows with the body. A body of 500 bytes takes two length
// bytes: 500 - 192 = 0x134, or'ed with 0xc000 gives c1 34.
QByteArray Packet(int tag, const QByteArray &body)
{
    QByteArray packet(1, char(0xc0 | tag));
    if (body.size() < 192)
        packet += char(body.size());
    else if (body.size() < 8384)
        packet += BigEndian(((body.size() - 192) | 0xc000), 2);
    else
        packet += char(0xff) + BigEndian(quint32(body.size()), 4);
    return packet + body;
}

// Leading zeros go first, because the prefix counts bits from the highest one set. The bytes 01 00
// 01 give 2 * 8 + 1 = 17, so 00 11 stands before them.
QByteArray Mpi(const std::string &number)
{
    QByteArray bytes = QByteArray::fromStdString(number);
    while (!bytes.isEmpty() && bytes[0] == 0)
        bytes.remove(0, 1);
    int bits = (bytes.size() - 1) * 8;
    for (int first = static_cast<unsigned char>(bytes[0]); first; first >>= 1)
        ++bits;
    return BigEndian(quint32(bits), 2) + bytes;
}

// The one-byte length counts the type byte too, so this form suits only short contents. The
// parentheses keep char + char from becoming an integer sum.
QByteArray Subpacket(int type, const QByteArray &content)
{
    return char(content.size() + 1) + (char(type) + content);
}

// Must choose the same hash as DigestKindOf, or the signature would name another digest than the
// one signed.
QCryptographicHash::Algorithm HashOf(int algorithm)
{
    return algorithm == 8 ? QCryptographicHash::Sha256
        : algorithm == 9  ? QCryptographicHash::Sha384
                          : QCryptographicHash::Sha512;
}

platform::DigestKind DigestKindOf(int algorithm)
{
    return algorithm == 8 ? platform::DigestKind::Sha256
        : algorithm == 9  ? platform::DigestKind::Sha384
                          : platform::DigestKind::Sha512;
}

quint32 Crc24(const QByteArray &bytes)
{
    quint32 crc = 0xb704ce;
    for (const char byte : bytes) {
        crc ^= quint32(static_cast<unsigned char>(byte)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            // The bit shifted out of the 24-bit register triggers the polynomial, whose own top
            // bit clears it again.
            if (crc & 0x1000000)
                crc ^= 0x1864cfb;
        }
    }
    return crc & 0xffffff;
}

} // namespace

QByteArray Armored(const QByteArray &kind, const QByteArray &binary)
{
    QByteArray text = "-----BEGIN PGP " + kind + "-----\n\n";
    const QByteArray base64 = binary.toBase64();
    for (qsizetype at = 0; at < base64.size(); at += 64)
        text += base64.mid(at, 64) + '\n';
    text += '=' + BigEndian(Crc24(binary), 3).toBase64() + '\n';
    return text + "-----END PGP " + kind + "-----\n";
}

OpenPgpTestKey::OpenPgpTestKey()
{
    keyBody_ = char(4) + BigEndian(0x66000000, 4) + char(1) + Mpi(rsa_.Modulus()) + Mpi(rsa_.Exponent());
}

QByteArray OpenPgpTestKey::Fingerprint() const
{
    return QCryptographicHash::hash(char(0x99) + BigEndian(quint32(keyBody_.size()), 2) + keyBody_,
                                    QCryptographicHash::Sha1);
}

QByteArray OpenPgpTestKey::SignatureOver(int type, const QByteArray &prefix, int hashAlgorithm) const
{
    // Subpacket 33 holds the issuer's fingerprint after its key version, subpacket 2 the signing
    // time, one second after the key's creation time.
    const QByteArray hashedArea = Subpacket(33, char(4) + Fingerprint()) + Subpacket(2, BigEndian(0x66000001, 4));
    const QByteArray hashedPart = char(4)
        + (char(type) + (char(1) + (char(hashAlgorithm) + BigEndian(quint32(hashedArea.size()), 2)))) + hashedArea;
    // The trailer repeats the version and gives the length of hashedPart, here 6 + 29 = 35 bytes,
    // not counting the prefix.
    const QByteArray digest = QCryptographicHash::hash(
        prefix + hashedPart + char(4) + char(0xff) + BigEndian(quint32(hashedPart.size()), 4), HashOf(hashAlgorithm));
    const QByteArray unhashedArea = Subpacket(16, Fingerprint().right(8));
    const std::string signature = rsa_.Sign(DigestKindOf(hashAlgorithm), digest.toStdString());
    return Packet(
        2, hashedPart + BigEndian(quint32(unhashedArea.size()), 2) + unhashedArea + digest.left(2) + Mpi(signature));
}

QByteArray OpenPgpTestKey::PublicKey(bool armored) const
{
    const QByteArray userId = "Quarrivale test key <test@example.invalid>";
    // A certification covers the key and the user ID, each behind its own marker and length.
    const QByteArray certified = char(0x99) + BigEndian(quint32(keyBody_.size()), 2) + keyBody_ + char(0xb4)
        + BigEndian(quint32(userId.size()), 4) + userId;
    const QByteArray binary = Packet(6, keyBody_) + Packet(13, userId) + SignatureOver(0x13, certified, 10);
    return armored ? Armored("PUBLIC KEY BLOCK", binary) : binary;
}

QByteArray OpenPgpTestKey::Sign(const QByteArray &data, int hashAlgorithm) const
{
    return SignatureOver(0x00, data, hashAlgorithm);
}

} // namespace testsupport
