// A MIDI beat map of any bytes, then the slice tables built from it with snapping and with
// adjustment.

#include "beatmaps/BeatMapFile.h"
#include "tests/fuzz/FuzzTables.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const beatmaps::BeatMapReading reading = beatmaps::ReadBeatMap({data, size});
    if (reading.status == beatmaps::ReadStatus::Read && reading.map[0] != 0.0f)
        std::abort();
    if (reading.nEntries > beatmaps::kMapEntries)
        std::abort();

    fuzz::TableInputs in;
    std::copy_n(reading.map.begin(), reading.nEntries, in.BeatMap.begin());
    in.adjustment.nSnapDivisions = 2;
    in.adjustment.fSnapThreshold = 1.0f;
    fuzz::CheckTables(in.Build());

    in.adjustment.fSnapThreshold = 0.0f;
    in.adjustment.nAdjustScale = 100;
    in.adjustment.nAdjustLast = 2;
    in.adjustment.AdjustIndex[1] = 2;
    in.adjustment.AdjustValue[1] = 30.0f;
    in.adjustment.AdjustIndex[2] = 6;
    in.adjustment.AdjustValue[2] = 80.0f;
    fuzz::CheckTables(in.Build());
    return 0;
}
