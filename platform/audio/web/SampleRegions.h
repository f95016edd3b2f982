#pragma once

// Where the sounds' samples lie in the module's memory, for the page's render, which copies the
// module's memory into a second instance of the module (web/worklet.js) and need not copy again
// what that copy already holds. A storage's samples are written only in the call that makes it
// and never once the sound is shared (SampleStorage.h), and every allocation or move of one
// takes a new serial: a region whose serial the copy holds, at the same place and size, holds
// the same samples there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::web {

struct SampleRegion {
    uintptr_t base = 0;
    size_t bytes = 0;
    uint32_t serial = 0;
};

// Every live storage's region, in no particular order.
const std::vector<SampleRegion>& SampleRegions();

} // namespace audio::web
