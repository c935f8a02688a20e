// youtube-dl's JSON description: any document is read without harm, and
// what is accepted is what the job may use: one or two streams, each with an
// http or https address and headers that cannot break a request.
#include "core/youtubedl/VideoDescription.h"
#include "FuzzInput.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    VideoDescription description;
    if (!ReadVideoDescription(Bytes(data, size), description).IsEmpty())
        return 0;
    FUZZ_REQUIRE(description.streams.size() == 1 || description.streams.size() == 2);
    FUZZ_REQUIRE(description.durationSeconds >= 0);
    for (const StreamFormat &stream : description.streams) {
        const QString scheme = QUrl(stream.url).scheme();
        FUZZ_REQUIRE(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_REQUIRE(stream.size >= -1 && stream.chunkSize >= 0 && stream.height >= 0);
        for (const auto &[name, value] : stream.headers)
            FUZZ_REQUIRE(!name.isEmpty() && !name.contains(':') && !value.contains('\r') && !value.contains('\n'));
    }
    return 0;
}
