/*
 * Checks an RSA signature through Windows' CNG. Modulus and exponent are stripped of leading
 * zeros, packed into a key blob and imported, and the resulting key checks the padded signature
 * against the caller's digest. The handles are plain CNG handles, closed by hand at the end of the
 * one path that opens them.
 */
#include "platform/RsaSignature.h"

#include <windows.h>
#include <bcrypt.h>
#include <vector>

namespace platform {

namespace {

const wchar_t *DigestName(DigestKind kind)
{
    switch (kind) {
    case DigestKind::Sha256:
        return BCRYPT_SHA256_ALGORITHM;
    case DigestKind::Sha384:
        return BCRYPT_SHA384_ALGORITHM;
    case DigestKind::Sha512:
        return BCRYPT_SHA512_ALGORITHM;
    }
    return nullptr;
}

// Turns the bytes 00 01 00 01 into 01 00 01. A number made of zeros alone becomes empty, which
// VerifyRsaSignature refuses.
std::string WithoutLeadingZeros(const std::string &number)
{
    const size_t first = number.find_first_not_of('\0');
    return first == std::string::npos ? std::string() : number.substr(first);
}

// CNG's public key blob: its header, then exponent and modulus, big-endian.
std::vector<unsigned char> PublicKeyBlob(const std::string &modulus, const std::string &exponent)
{
    // The braces zero the prime sizes, which a public key does not use. The sizes set here must
    // match the bytes copied behind the header, as they tell CNG where the exponent ends and the
    // modulus begins.
    BCRYPT_RSAKEY_BLOB header{};
    header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
    // Counts whole bytes: a 256-byte modulus gives 2048 bits.
    header.BitLength = static_cast<ULONG>(modulus.size() * 8);
    header.cbPublicExp = static_cast<ULONG>(exponent.size());
    header.cbModulus = static_cast<ULONG>(modulus.size());
    std::vector<unsigned char> blob(sizeof header + exponent.size() + modulus.size());
    memcpy(blob.data(), &header, sizeof header);
    memcpy(blob.data() + sizeof header, exponent.data(), exponent.size());
    memcpy(blob.data() + sizeof header + exponent.size(), modulus.data(), modulus.size());
    return blob;
}

} // namespace

bool VerifyRsaSignature(const std::string &modulusBytes, const std::string &exponentBytes, DigestKind kind,
                        const std::string &digest, const std::string &signature)
{
    // Stripping comes first because the modulus's size sets the length the signature is padded to.
    // A 256-byte modulus with one zero byte in front would otherwise ask for 257 bytes.
    const std::string modulus = WithoutLeadingZeros(modulusBytes);
    const std::string exponent = WithoutLeadingZeros(exponentBytes);
    if (modulus.empty() || exponent.empty() || signature.size() > modulus.size())
        return false;
    // The signature as long as the modulus, as CNG wants it.
    std::string padded = std::string(modulus.size() - signature.size(), '\0') + signature;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_RSA_ALGORITHM, nullptr, 0) != 0)
        return false;
    std::vector<unsigned char> blob = PublicKeyBlob(modulus, exponent);
    BCRYPT_KEY_HANDLE key = nullptr;
    bool valid = false;
    if (BCryptImportKeyPair(algorithm, nullptr, BCRYPT_RSAPUBLIC_BLOB, &key, blob.data(),
                            static_cast<ULONG>(blob.size()), 0)
        == 0) {
        // The padding info names the digest's algorithm, which is part of what a PKCS#1 v1.5
        // signature covers.
        BCRYPT_PKCS1_PADDING_INFO padding{DigestName(kind)};
        valid = BCryptVerifySignature(key, &padding, reinterpret_cast<PUCHAR>(const_cast<char *>(digest.data())),
                                      static_cast<ULONG>(digest.size()), reinterpret_cast<PUCHAR>(padded.data()),
                                      static_cast<ULONG>(padded.size()), BCRYPT_PAD_PKCS1)
            == 0;
        // The key goes before the provider it was imported through. After a failed import there is
        // no key to destroy, but the provider is still closed below.
        BCryptDestroyKey(key);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return valid;
}

} // namespace platform
