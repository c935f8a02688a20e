#pragma once

#include "platform/RsaSignature.h"

#include <memory>
#include <string>

namespace testsupport {

// A new RSA key of the system's cryptography, made for one test: its public
// numbers (big-endian) and PKCS#1 v1.5 signatures of digests.
class RsaTestKey {
public:
    RsaTestKey();
    ~RsaTestKey();
    RsaTestKey(const RsaTestKey &) = delete;
    RsaTestKey &operator=(const RsaTestKey &) = delete;

    std::string Modulus() const;
    std::string Exponent() const;
    std::string Sign(platform::DigestKind kind, const std::string &digest) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

} // namespace testsupport
