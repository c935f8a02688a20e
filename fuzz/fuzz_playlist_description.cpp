// youtube-dl's list of a playlist's videos: any document is read without
// harm, and what is taken is what the queue may use: at most the limit of
// entries, each a watch link of the service naming its video.
#include "core/job/PlaylistDescription.h"
#include "core/job/VideoLink.h"
#include "FuzzInput.h"

#include <QUrl>
#include <QUrlQuery>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    PlaylistDescription playlist;
    if (!ReadPlaylistDescription(Bytes(data, size), playlist).IsEmpty())
        return 0;
    FUZZ_REQUIRE(playlist.entries.size() <= PlaylistEntryLimit);
    for (const PlaylistEntry &entry : playlist.entries) {
        FUZZ_REQUIRE(IsAcceptedVideoLink(entry.link));
        FUZZ_REQUIRE(!QUrlQuery(QUrl(entry.link)).queryItemValue(QStringLiteral("v")).isEmpty());
        FUZZ_REQUIRE(!entry.link.startsWith(QLatin1Char('-')));
    }
    return 0;
}
