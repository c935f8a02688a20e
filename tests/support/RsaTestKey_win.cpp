/*
 * Makes a 2048-bit RSA key with Windows CNG and signs digests with it. The constructor exports the
 * public half once and keeps both numbers as bytes, so reading them later needs no system call,
 * while signing goes through the key handle.
 */
#include "RsaTestKey.h"

#include <windows.h>
#include <bcrypt.h>
#include <stdexcept>
#include <vector>

namespace testsupport {

// The two handles belong to this object; the numbers are plain copies taken from the exported
// blob.
struct RsaTestKey::Key {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    std::string modulus;
    std::string exponent;
};

namespace {

const wchar_t *DigestName(platform::DigestKind kind)
{
    return kind == platform::DigestKind::Sha256 ? BCRYPT_SHA256_ALGORITHM
        : kind == platform::DigestKind::Sha384  ? BCRYPT_SHA384_ALGORITHM
                                                : BCRYPT_SHA512_ALGORITHM;
}

} // namespace

RsaTestKey::RsaTestKey() : key_(std::make_unique<Key>())
{
    // A new key pair cannot be used before it is finalized, so that comes before the export.
    if (BCryptOpenAlgorithmProvider(&key_->algorithm, BCRYPT_RSA_ALGORITHM, nullptr, 0) != 0
        || BCryptGenerateKeyPair(key_->algorithm, &key_->key, 2048, 0) != 0 || BCryptFinalizeKeyPair(key_->key, 0) != 0)
        throw std::runtime_error("no RSA key made");
    ULONG size = 0;
    // Without a buffer the call only reports the size needed.
    BCryptExportKey(key_->key, nullptr, BCRYPT_RSAPUBLIC_BLOB, nullptr, 0, &size, 0);
    std::vector<unsigned char> blob(size);
    if (BCryptExportKey(key_->key, nullptr, BCRYPT_RSAPUBLIC_BLOB, blob.data(), size, &size, 0) != 0)
        throw std::runtime_error("the RSA key cannot be read");
    BCRYPT_RSAKEY_BLOB header{};
    memcpy(&header, blob.data(), sizeof header);
    // After the header come the exponent and then the modulus, both big-endian, with their lengths
    // in the header.
    const char *numbers = reinterpret_cast<const char *>(blob.data()) + sizeof header;
    key_->exponent.assign(numbers, header.cbPublicExp);
    key_->modulus.assign(numbers + header.cbPublicExp, header.cbModulus);
}

RsaTestKey::~RsaTestKey()
{
    // The key goes before the provider it came from.
    BCryptDestroyKey(key_->key);
    BCryptCloseAlgorithmProvider(key_->algorithm, 0);
}

std::string RsaTestKey::Modulus() const
{
    return key_->modulus;
}

std::string RsaTestKey::Exponent() const
{
    return key_->exponent;
}

std::string RsaTestKey::Sign(platform::DigestKind kind, const std::string &digest) const
{
    // Names the hash for the PKCS#1 v1.5 encoding; it must match the one that made the digest.
    BCRYPT_PKCS1_PADDING_INFO padding{DigestName(kind)};
    // CNG takes a non-const pointer, hence the copy.
    std::string input = digest;
    ULONG size = 0;
    // Asks for the signature's size first; a failure here or below gives an empty string.
    if (BCryptSignHash(key_->key, &padding, reinterpret_cast<PUCHAR>(input.data()), static_cast<ULONG>(input.size()),
                       nullptr, 0, &size, BCRYPT_PAD_PKCS1)
        != 0)
        return {};
    std::string signature(size, '\0');
    if (BCryptSignHash(key_->key, &padding, reinterpret_cast<PUCHAR>(input.data()), static_cast<ULONG>(input.size()),
                       reinterpret_cast<PUCHAR>(signature.data()), size, &size, BCRYPT_PAD_PKCS1)
        != 0)
        return {};
    signature.resize(size);
    return signature;
}

} // namespace testsupport
