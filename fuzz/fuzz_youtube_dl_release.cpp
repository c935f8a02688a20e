// What the release host answers: a "latest" address and a sums file. A tag is
// only ever a date version (so it never walks out of the release's folder),
// a sum is only ever 64 lowercase hex digits, and versions order strictly.
#include "core/youtubedl/YoutubeDlRelease.h"
#include "FuzzInput.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Utf8Text(data, size);
    const QString tag = TagFromLatestLocation(text);
    if (!tag.isEmpty()) {
        FUZZ_REQUIRE(!DateVersion(tag).isEmpty());
        FUZZ_REQUIRE(!tag.contains(QLatin1Char('/')) && !tag.contains(QLatin1Char('\\')));
        FUZZ_REQUIRE(!IsOlderVersion(tag, tag));
    }
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    FUZZ_REQUIRE(!(IsOlderVersion(line, tag) && IsOlderVersion(tag, line)));

    const QByteArray sum = SumForAsset(Bytes(data, size), QStringLiteral("yt-dlp"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    FUZZ_REQUIRE(sum.isEmpty() || hex.match(QString::fromLatin1(sum)).hasMatch());
    return 0;
}
