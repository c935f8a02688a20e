/*
 * Checks an RSA signature through OpenSSL's EVP interface. The raw modulus and exponent become big
 * numbers, then a parameter list, then a public key, and that key checks the signature against a
 * digest the caller has already computed. Each OpenSSL object sits in a unique_ptr with its own
 * free function, so the early returns release what was made so far. A failed step gives false,
 * just as a signature that does not match does.
 */
#include "platform/RsaSignature.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace platform {

namespace {

// Makes a type out of a free function, so that unique_ptr calls it without storing a function
// pointer beside each object.
template <typename T, void (*Free)(T *)>
struct Freed {
    void operator()(T *p) const { Free(p); }
};
using Number = std::unique_ptr<BIGNUM, Freed<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freed<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freed<OSSL_PARAM, OSSL_PARAM_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freed<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freed<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

// The null last argument makes BN_bin2bn allocate a new number, which the returned pointer owns. A
// failed allocation comes back as null and is caught in PublicKey.
Number ToNumber(const std::string &bytes)
{
    return Number(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()), nullptr));
}

const EVP_MD *DigestOf(DigestKind kind)
{
    switch (kind) {
    case DigestKind::Sha256:
        return EVP_sha256();
    case DigestKind::Sha384:
        return EVP_sha384();
    case DigestKind::Sha512:
        return EVP_sha512();
    }
    return nullptr;
}

// The builder refers to n and e until OSSL_PARAM_BLD_to_param copies them, so both must outlive
// that call. Null means that some step failed.
Key PublicKey(const std::string &modulus, const std::string &exponent)
{
    const Number n = ToNumber(modulus);
    const Number e = ToNumber(exponent);
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get())
        || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return Key(key);
}

} // namespace

bool VerifyRsaSignature(const std::string &modulus, const std::string &exponent, DigestKind kind,
                        const std::string &digest, const std::string &signature)
{
    const Key key = PublicKey(modulus, exponent);
    if (!key)
        return false;
    // OpenPGP drops a signature's leading zero bytes; OpenSSL wants it as
    // long as the modulus.
    const size_t length = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    if (signature.size() > length)
        return false;
    // With a 256-byte modulus, a 254-byte signature gets two zero bytes in front; the value of the
    // big-endian number stays the same. The size test above keeps the subtraction from wrapping
    // round.
    const std::string padded = std::string(length - signature.size(), '\0') + signature;
    const KeyContext context(EVP_PKEY_CTX_new(key.get(), nullptr));
    // PKCS#1 v1.5 signs the digest together with the name of its algorithm, so the digest kind has
    // to be set before verifying.
    if (!context || EVP_PKEY_verify_init(context.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(context.get(), DigestOf(kind)) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative for an error, hence the
    // comparison with 1 instead of a plain truth test.
    return EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char *>(padded.data()), padded.size(),
                           reinterpret_cast<const unsigned char *>(digest.data()), digest.size())
        == 1;
}

} // namespace platform
