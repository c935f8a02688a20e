/*
 * Reads an RSA public key and checks a detached signature over data with it. Input is first freed
 * of its text armor, then split into packets, and the first packet's body is parsed field by field
 * with Reader. CheckDetachedSignature compares the signer named in the signature with the key,
 * rebuilds the digest over the data and the signature's hashed part, and leaves the RSA step to
 * the platform. Anything outside the supported forms is refused as unreadable, not guessed at.
 */
#include "core/base/OpenPgp.h"

#include "platform/RsaSignature.h"

#include <QCryptographicHash>
#include <QList>

#include <algorithm>

namespace {

constexpr int PublicKeyTag = 6;
constexpr int SignatureTag = 2;
constexpr int RsaAlgorithms[] = {1, 3}; // RSA, RSA sign-only
constexpr int BinaryDocument = 0x00;

// Reads a sequence of bytes without ever stepping past its end.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    qsizetype Position() const { return at_; }
    bool Failed() const { return failed_; }

    int Byte()
    {
        // A read past the end yields zero and sets a flag that is never cleared, so a parser can
        // read several fields and ask Failed() once.
        if (at_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    quint32 Number(int size)
    {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | static_cast<quint32>(Byte());
        return value;
    }
    QByteArray Take(qint64 size)
    {
        // Compared with what is left instead of adding to the position, so a huge length cannot
        // overflow. A length of -1 fails here too.
        if (size < 0 || size > bytes_.size() - at_) {
            failed_ = true;
            return {};
        }
        const QByteArray taken = bytes_.mid(at_, size);
        at_ += size;
        return taken;
    }
    // A multiprecision integer: its length in bits, then its bytes.
    QByteArray Mpi() { return Take((Number(2) + 7) / 8); }
    // The length of a new-format packet or of a subpacket; -1 for a partial
    // length, which nothing we read uses.
    qint64 NewLength()
    {
        const int first = Byte();
        if (first < 192)
            return first;
        // Two-byte form: 197 followed by 10 gives (197 - 192) * 256 + 10 + 192 = 1482.
        if (first < 224)
            return ((first - 192) << 8) + Byte() + 192;
        if (first == 255)
            return Number(4);
        failed_ = true;
        return -1;
    }

private:
    // Only a reference, so the bytes must outlive the reader; a temporary must not be passed.
    const QByteArray &bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

struct Packet {
    int tag = -1;
    QByteArray body;
};

// The packets of a binary message; reading stops at the first it cannot read.
QList<Packet> ReadPackets(const QByteArray &bytes)
{
    QList<Packet> packets;
    Reader reader(bytes);
    while (!reader.AtEnd()) {
        const int header = reader.Byte();
        // Each packet header has its top bit set; without it the position is not at a packet.
        if (!(header & 0x80))
            break;
        Packet packet;
        qint64 length = -1;
        if (header & 0x40) {
            packet.tag = header & 0x3f;
            length = reader.NewLength();
        } else {
            // Old format: 0x99 gives tag 6 and length type 1. Types 0, 1 and 2 mean a length of 1,
            // 2 or 4 bytes; type 3 states none, and its -1 makes Take fail.
            packet.tag = (header >> 2) & 0x0f;
            const int lengthType = header & 0x03;
            length = lengthType == 3 ? -1 : reader.Number(1 << lengthType);
        }
        packet.body = reader.Take(length);
        // A packet cut short is dropped whole, while those read before it are kept.
        if (reader.Failed())
            break;
        packets << packet;
    }
    return packets;
}

bool IsRsa(int algorithm)
{
    return std::find(std::begin(RsaAlgorithms), std::end(RsaAlgorithms), algorithm) != std::end(RsaAlgorithms);
}

std::optional<OpenPgpKey> ReadKeyPacket(const QByteArray &body)
{
    Reader reader(body);
    // Only version 4 keys are read, as the field order below and the SHA-1 fingerprint belong to
    // that version.
    if (reader.Byte() != 4)
        return std::nullopt;
    reader.Number(4); // created
    if (!IsRsa(reader.Byte()))
        return std::nullopt;
    OpenPgpKey key;
    key.modulus = reader.Mpi();
    key.exponent = reader.Mpi();
    if (reader.Failed() || key.modulus.isEmpty() || key.exponent.isEmpty())
        return std::nullopt;
    QCryptographicHash fingerprint(QCryptographicHash::Sha1);
    // The fingerprint covers a fixed 0x99 and a two-byte length before the body, whatever header
    // the packet really had. A body of 526 bytes gives 99 02 0e.
    const char header[] = {char(0x99), char((body.size() >> 8) & 0xff), char(body.size() & 0xff)};
    fingerprint.addData(QByteArrayView(header, 3));
    fingerprint.addData(body);
    key.fingerprint = fingerprint.result();
    return key;
}

struct Signature {
    QByteArray hashedPart; // from the version through the hashed subpackets
    QCryptographicHash::Algorithm hash = QCryptographicHash::Sha256;
    platform::DigestKind digestKind = platform::DigestKind::Sha256;
    QByteArray issuerKeyId;
    QByteArray issuerFingerprint;
    QByteArray left16;
    QByteArray value;
    bool unknownCritical = false;
};

// Sets the hash for Qt and the matching kind for the platform together; if they differed, the RSA
// check would be told the wrong digest type. Other algorithms make the signature unreadable.
bool ChooseHash(int algorithm, Signature &signature)
{
    switch (algorithm) {
    case 8:
        signature.hash = QCryptographicHash::Sha256;
        signature.digestKind = platform::DigestKind::Sha256;
        return true;
    case 9:
        signature.hash = QCryptographicHash::Sha384;
        signature.digestKind = platform::DigestKind::Sha384;
        return true;
    case 10:
        signature.hash = QCryptographicHash::Sha512;
        signature.digestKind = platform::DigestKind::Sha512;
        return true;
    default:
        return false;
    }
}

// The subpackets that name the signer; a critical one we do not know makes
// the signature one we cannot judge.
void ReadSubpackets(const QByteArray &area, Signature &signature)
{
    constexpr int CreationTime = 2;
    constexpr int ExpirationTime = 3;
    constexpr int IssuerKeyId = 16;
    constexpr int IssuerFingerprint = 33;
    Reader reader(area);
    while (!reader.AtEnd() && !reader.Failed()) {
        const qint64 length = reader.NewLength();
        const QByteArray subpacket = reader.Take(length);
        // A broken area cannot be judged, so it counts like an unknown critical subpacket.
        if (reader.Failed() || subpacket.isEmpty()) {
            signature.unknownCritical = true;
            return;
        }
        // The top bit marks a critical subpacket and the rest is its type: 0x90 is a critical 16.
        const int type = static_cast<unsigned char>(subpacket[0]) & 0x7f;
        const bool critical = static_cast<unsigned char>(subpacket[0]) & 0x80;
        // The sizes include the type byte: 1 + 8 for a key ID, and 1 + 1 + 20 for a version 4
        // fingerprint. A critical issuer subpacket of another size falls through to the last
        // branch and spoils the signature.
        if (type == IssuerKeyId && subpacket.size() == 9)
            signature.issuerKeyId = subpacket.mid(1);
        else if (type == IssuerFingerprint && subpacket.size() == 22 && subpacket[1] == 4)
            signature.issuerFingerprint = subpacket.mid(2);
        else if (critical && type != CreationTime && type != ExpirationTime)
            signature.unknownCritical = true;
    }
}

std::optional<Signature> ReadSignaturePacket(const QByteArray &body)
{
    Reader reader(body);
    Signature signature;
    // The four bytes are read in this order, version, signature type, key algorithm and hash
    // algorithm, and || stops at the first that is not supported. Reordering the tests would
    // misread the fields.
    if (reader.Byte() != 4 || reader.Byte() != BinaryDocument || !IsRsa(reader.Byte())
        || !ChooseHash(reader.Byte(), signature))
        return std::nullopt;
    const QByteArray hashed = reader.Take(reader.Number(2));
    // Must be taken before the unhashed area is read. With 29 bytes of hashed subpackets it is 4 +
    // 2 + 29 = 35 bytes long.
    signature.hashedPart = body.left(reader.Position());
    const QByteArray unhashed = reader.Take(reader.Number(2));
    signature.left16 = reader.Take(2);
    signature.value = reader.Mpi();
    // Bytes left over after the value also make the packet unreadable.
    if (reader.Failed() || !reader.AtEnd() || signature.value.isEmpty())
        return std::nullopt;
    ReadSubpackets(hashed, signature);
    // The unhashed area may name the issuer too, but its critical bits bind nothing.
    Signature unbound;
    ReadSubpackets(unhashed, unbound);
    // The hashed area is covered by the signature, so its issuer goes before the one named in the
    // unhashed area.
    if (signature.issuerKeyId.isEmpty())
        signature.issuerKeyId = unbound.issuerKeyId;
    if (signature.issuerFingerprint.isEmpty())
        signature.issuerFingerprint = unbound.issuerFingerprint;
    if (signature.unknownCritical)
        return std::nullopt;
    return signature;
}

std::string Bytes(const QByteArray &bytes)
{
    return bytes.toStdString();
}

} // namespace

QByteArray Dearmored(const QByteArray &text)
{
    const qsizetype begin = text.indexOf("-----BEGIN PGP ");
    // Without an armor line the input is taken to be binary already and is returned as it is.
    if (begin < 0)
        return text;
    QList<QByteArray> lines = text.mid(begin).split('\n');
    QByteArray base64;
    bool inBody = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // A line starting with "=" in the body is the armor's checksum, which is not part of the
        // data.
        if (line.startsWith("-----END") || (inBody && line.startsWith('=')))
            break;
        // The armor's headers ("Version: ...") end at the first empty line.
        if (!inBody) {
            inBody = line.isEmpty();
            continue;
        }
        base64 += line;
    }
    return QByteArray::fromBase64(base64);
}

std::optional<OpenPgpKey> ReadOpenPgpKey(const QByteArray &exported)
{
    const QList<Packet> packets = ReadPackets(Dearmored(exported));
    // The primary key comes first in an export; the packets after it, such as user IDs and
    // subkeys, are not used.
    if (packets.isEmpty() || packets.first().tag != PublicKeyTag)
        return std::nullopt;
    return ReadKeyPacket(packets.first().body);
}

SignatureCheck CheckDetachedSignature(const QByteArray &data, const QByteArray &signatureBytes, const OpenPgpKey &key)
{
    const QList<Packet> packets = ReadPackets(Dearmored(signatureBytes));
    // Exactly one packet is accepted, so it is never in question which signature was checked.
    if (packets.size() != 1 || packets.first().tag != SignatureTag)
        return SignatureCheck::Unreadable;
    const std::optional<Signature> signature = ReadSignaturePacket(packets.first().body);
    if (!signature)
        return SignatureCheck::Unreadable;
    // Each name the signature gives must fit the key. When it gives none, the check goes on with
    // the key at hand.
    if ((!signature->issuerFingerprint.isEmpty() && signature->issuerFingerprint != key.fingerprint)
        || (!signature->issuerKeyId.isEmpty() && signature->issuerKeyId != key.KeyId()))
        return SignatureCheck::OtherKey;

    // The order is fixed by the format: data, hashed part, trailer. Any other order gives a
    // different digest.
    QCryptographicHash hash(signature->hash);
    hash.addData(data);
    hash.addData(signature->hashedPart);
    const qsizetype hashedSize = signature->hashedPart.size();
    // The trailer is the version, 0xff and the hashed part's size in four bytes, highest first: 35
    // gives 04 ff 00 00 00 23.
    const char trailer[] = {4,
                            char(0xff),
                            char((hashedSize >> 24) & 0xff),
                            char((hashedSize >> 16) & 0xff),
                            char((hashedSize >> 8) & 0xff),
                            char(hashedSize & 0xff)};
    hash.addData(QByteArrayView(trailer, sizeof trailer));
    const QByteArray digest = hash.result();
    // The signature carries the first two bytes of its digest, so most changed data is found here
    // without the RSA step. A match proves nothing yet; the verification below decides.
    if (!digest.startsWith(signature->left16))
        return SignatureCheck::Mismatch;
    return platform::VerifyRsaSignature(Bytes(key.modulus), Bytes(key.exponent), signature->digestKind, Bytes(digest),
                                        Bytes(signature->value))
        ? SignatureCheck::Valid
        : SignatureCheck::Mismatch;
}
