#pragma once

#include <string>

namespace platform {

// The digests an RSA signature may be made over.
enum class DigestKind { Sha256, Sha384, Sha512 };

// Whether signature is an RSA PKCS#1 v1.5 signature of digest by the key
// (modulus, exponent), all numbers big-endian. Done by the system's own
// cryptography: OpenSSL's libcrypto, or Windows' CNG.
bool VerifyRsaSignature(const std::string &modulus, const std::string &exponent, DigestKind kind,
                        const std::string &digest, const std::string &signature);

} // namespace platform
