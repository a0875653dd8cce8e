// The libFuzzer entry of one target; the build names the target in
// KORVA_FUZZ_TARGET.
#include "entries.h"

#include <cstdlib>

namespace {

void (*TargetFeed())(korva::fuzz::Input) {
    for (const korva::fuzz::FuzzTarget& t : korva::fuzz::FuzzTargets())
        if (t.name == KORVA_FUZZ_TARGET)
            return t.feed;
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static void (*const feed)(korva::fuzz::Input) = TargetFeed();
    feed(korva::fuzz::Input(data, size));
    return 0;
}
