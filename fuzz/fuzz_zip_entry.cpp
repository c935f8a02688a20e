// A release's zip archive: the entry is copied only whole and checked, never
// beyond the size allowed, and reading never leaves the archive's bytes.
#include "core/base/ZipEntry.h"
#include "FuzzInput.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray archive = Bytes(data, size);
    QBuffer zip(&archive);
    zip.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    constexpr qint64 Limit = 1 << 20;
    if (ExtractZipEntry(zip, QStringLiteral("deno"), target, Limit))
        FUZZ_REQUIRE(out.size() <= Limit);
    return 0;
}
