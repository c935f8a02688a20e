// A pasted link and a watch page: normalising, checking, reading the title
// and fitting it into a file name take any text without harm, and a title
// never keeps a character that cannot stand in a file name.
#include "core/job/JobFileNames.h"
#include "core/job/VideoLink.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Utf8Text(data, size);
    const QString link = NormaliseVideoLink(text);
    IsAcceptedVideoLink(link);
    IsAcceptedVideoLink(text);

    const QString title = TitleFromPage(text);
    for (QChar c : CleanTitle(text))
        FUZZ_REQUIRE(!QStringLiteral("&:?/`\\\\+}{!,;'@\"|").contains(c));
    // A file name made of any title is never hidden, never blank at its
    // ends, never empty, and holds no control character.
    const QString name = TitleForFileName(title, link);
    FUZZ_REQUIRE(!name.isEmpty() && !name.startsWith(u'.') && !name.front().isSpace() && !name.back().isSpace());
    for (QChar c : name)
        FUZZ_REQUIRE(c.category() != QChar::Other_Control);
    for (const qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(16), qsizetype(242)}) {
        const QString fitted = TitleThatFits(title, limit);
        FUZZ_REQUIRE(title.startsWith(fitted));
        const QString shortened = ShortenToEncodedBytes(text, limit);
        FUZZ_REQUIRE(shortened.toUtf8().size() <= limit);
        FUZZ_REQUIRE(text.startsWith(shortened));
    }
    return 0;
}
