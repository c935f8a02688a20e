/*
 * Makes a 2048-bit RSA key with OpenSSL and reads its public numbers or signs digests with it on
 * demand. The key lives from the constructor to the destructor and is not changed in between.
 */
#include "RsaTestKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <stdexcept>

namespace testsupport {

// Defined here so that the header needs no OpenSSL types.
struct RsaTestKey::Key {
    EVP_PKEY *key = nullptr;
};

namespace {

std::string Number(EVP_PKEY *key, const char *name)
{
    // Being null, it makes OpenSSL allocate the number, which must then be freed here.
    BIGNUM *number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
        throw std::runtime_error("no RSA number");
    // BN_num_bytes gives the shortest length, so the big-endian result has no leading zeros.
    std::string bytes(static_cast<size_t>(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    BN_free(number);
    return bytes;
}

const EVP_MD *DigestOf(platform::DigestKind kind)
{
    return kind == platform::DigestKind::Sha256 ? EVP_sha256()
        : kind == platform::DigestKind::Sha384  ? EVP_sha384()
                                                : EVP_sha512();
}

} // namespace

RsaTestKey::RsaTestKey() : key_(std::make_unique<Key>())
{
    key_->key = EVP_RSA_gen(2048);
    if (!key_->key)
        throw std::runtime_error("no RSA key made");
}

RsaTestKey::~RsaTestKey()
{
    EVP_PKEY_free(key_->key);
}

std::string RsaTestKey::Modulus() const
{
    return Number(key_->key, OSSL_PKEY_PARAM_RSA_N);
}

std::string RsaTestKey::Exponent() const
{
    return Number(key_->key, OSSL_PKEY_PARAM_RSA_E);
}

std::string RsaTestKey::Sign(platform::DigestKind kind, const std::string &digest) const
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key_->key, nullptr);
    size_t size = 0;
    std::string signature;
    // The steps run in this order and stop at the first failure. The last one, without a buffer,
    // only asks for the largest signature size, 256 bytes for this key.
    if (context && EVP_PKEY_sign_init(context) == 1 && EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1
        && EVP_PKEY_CTX_set_signature_md(context, DigestOf(kind)) == 1
        && EVP_PKEY_sign(context, nullptr, &size, reinterpret_cast<const unsigned char *>(digest.data()), digest.size())
            == 1) {
        signature.resize(size);
        if (EVP_PKEY_sign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                          reinterpret_cast<const unsigned char *>(digest.data()), digest.size())
            != 1)
            signature.clear();
        // The second call stores the length actually written in size.
        signature.resize(size);
    }
    EVP_PKEY_CTX_free(context);
    return signature;
}

} // namespace testsupport
