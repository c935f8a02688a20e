// The settings file: whatever it holds is read without harm, and what is
// read survives a write and a second read unchanged.
#include "FuzzInput.h"
#include "platform/RegistryStoreFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const registry::ValueMap read = registry::ParseStore(text);
    const std::string written = registry::FormatStore(read);
    const registry::ValueMap again = registry::ParseStore(written);
    FUZZ_REQUIRE(again.size() == read.size());
    for (const auto &[name, value] : read) {
        const auto found = again.find(name);
        FUZZ_REQUIRE(found != again.end());
        FUZZ_REQUIRE(found->second.type == value.type);
        FUZZ_REQUIRE(found->second.text == value.text);
        FUZZ_REQUIRE(found->second.number == value.number);
        FUZZ_REQUIRE(found->second.otherType == value.otherType);
    }
    FUZZ_REQUIRE(registry::FormatStore(again) == written);
    return 0;
}
