// The maker's answer and the stored time stamp of the last check: any body
// gives a result of at most seven characters, and a stamp that parses
// formats back to a stamp that parses to the same time.
#include "core/update/UpdateCheck.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = Bytes(data, size);
    const QString result = UpdateResultFromBody(body, QStringLiteral("1.3.0.0"));
    FUZZ_REQUIRE(result.size() <= 7);
    const UpdateAnswer answer{UpdateStatus::Answered, result};
    FUZZ_REQUIRE(!answer.Failed());
    FUZZ_REQUIRE(!answer.AnnouncesNewVersion() || result.contains(u'.'));

    const QDateTime stamp = ParseCheckStamp(Utf8Text(data, size));
    if (stamp.isValid()) {
        const QDateTime again = ParseCheckStamp(FormatCheckStamp(stamp));
        FUZZ_REQUIRE(again.isValid());
        FUZZ_REQUIRE(again == stamp);
        MoreThanADayApart(stamp, again);
        FUZZ_REQUIRE(!MoreThanADayApart(stamp, again));
    }
    return 0;
}
