#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The fuzzer's bytes as the program would meet them: raw, or as text the way
// the program decodes what it reads (UTF-8 from the network and packs, one
// character per byte from FFmpeg's log).
inline QByteArray Bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString Utf8Text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(Bytes(data, size));
}

inline QString Latin1Text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromLatin1(Bytes(data, size));
}

// A broken promise is a finding: libFuzzer keeps the input that made it.
#define FUZZ_REQUIRE(condition) \
    do {                        \
        if (!(condition))       \
            std::abort();       \
    } while (false)
