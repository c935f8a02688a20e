// FFmpeg's log, which carries the stream's own tags: the length, the time,
// the known failures and their tidying, the loudness measured, take any text
// without harm.
#include "core/base/Text.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/Loudness.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString log = Latin1Text(data, size);
    const QString own = WithoutMetadata(log);
    FUZZ_REQUIRE(own.size() <= log.size());
    const QString duration = ExtractBetween(own, QStringLiteral("Duration: "), QStringLiteral(", "));
    const int seconds = TimeToSeconds(duration.section(u'.', 0, 0));
    FUZZ_REQUIRE(seconds >= 0 || duration.contains(u'-'));
    TimeToSeconds(ExtractEncoderTime(own));
    const int anyText = TimeToSeconds(log);
    FUZZ_REQUIRE(anyText >= 0 || log.contains(u'-'));
    FindEncoderError(log);
    FindFatalEncoderError(log);
    // A run that ended cleanly fails only on an output it could not write;
    // one that did not always has a reason for a person.
    FUZZ_REQUIRE(!EncoderFailure(false, 1, log).InEnglish().isEmpty());
    FUZZ_REQUIRE(!EncoderFailure(true, 0, log).InEnglish().isEmpty());
    EncoderFailure(false, 0, log);
    LastEncoderErrorLine(log);
    TidyEncoderMessage(log);
    LastLines(log, 3);
    // A loudness measurement read from the log is always one loudnorm takes back.
    if (const auto measured = ReadLoudnessMeasurement(log)) {
        FUZZ_REQUIRE(measured->integrated >= -99 && measured->integrated <= 0);
        FUZZ_REQUIRE(measured->range >= 0 && measured->range <= 99);
        FUZZ_REQUIRE(!LoudnessFilter(*measured).contains(QLatin1String("nan")));
    }
    return 0;
}
