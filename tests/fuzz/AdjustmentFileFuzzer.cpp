// An adjustment file of any bytes, then the slice tables of a slightly uneven grid built with
// what it asked for.

#include "beatmaps/AdjustmentFile.h"
#include "tests/fuzz/FuzzTables.h"

namespace {
constexpr float kGrid[] = {0.0f, 0.117f, 0.25f, 0.38f, 0.5f, 0.61f, 0.75f, 0.876f, 1.0f};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TableInputs in;
    in.adjustment = beatmaps::ReadAdjustment({data, size});
    if (in.adjustment.nAdjustLast >= beatmaps::kMapEntries)
        std::abort();
    for (size_t k = 0; k < std::size(kGrid); ++k)
        in.BeatMap[k] = kGrid[k];
    fuzz::CheckTables(in.Build());
    return 0;
}
