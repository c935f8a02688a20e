// The signature file the release host serves, and a key: read without ever
// stepping outside the bytes, and never taken for a valid signature of the
// release key (nobody but yt-dlp can make one).
#include "core/base/OpenPgp.h"
#include "core/youtubedl/YoutubeDlSigningKey.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    static const std::optional<OpenPgpKey> releaseKey = ReadOpenPgpKey(YtDlpReleaseKey);
    FUZZ_REQUIRE(releaseKey.has_value());
    FUZZ_REQUIRE(CheckDetachedSignature("sums", bytes, *releaseKey) != SignatureCheck::Valid);
    if (const std::optional<OpenPgpKey> key = ReadOpenPgpKey(bytes)) {
        FUZZ_REQUIRE(key->fingerprint.size() == 20);
        FUZZ_REQUIRE(!key->modulus.isEmpty() && !key->exponent.isEmpty());
        CheckDetachedSignature(bytes, bytes, *key);
    }
    Dearmored(bytes);
    return 0;
}
