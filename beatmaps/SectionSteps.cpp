/*
 * Turns a range of matras into a packed pair of first and last play steps, and keeps the step
 * sequence inside that pair by sending a step that would leave it back to the first.
 */
#include "beatmaps/SectionSteps.h"

#include "beatmaps/SliceSteps.h"

#include <algorithm>

namespace beatmaps {

namespace {
// A step on a matra's boundary belongs to the matra it begins, whatever a float grid rounds.
constexpr double kOnBeat = 1e-4;
} // namespace

uint32_t SectionSteps(const SliceTablesView& t, int beats, int loops, int from, int to) {
    if (beats <= 0 || from < 1 || to < from || to > beats)
        return kWholeCycle;
    const double passBeats = double(beats) * double(std::max(loops, 1));
    const int steps = std::min<int>(t.nGridSteps, kMapEntries);
    int first = -1;
    int last = -1;
    for (int q = 0; q < steps; ++q) {
        const double at = double(t.SliceGrid[size_t(q)]) * passBeats;
        // With 16 beats and one loop, matras 5 to 8 take the grid times from 0.25 (at 4) up to but
        // not including 0.5 (at 8).
        if (at >= double(from - 1) - kOnBeat && at < double(to) - kOnBeat) {
            if (first < 0)
                first = q;
            last = q;
        }
    }
    if (first < 0)
        return kWholeCycle;
    return PackSection(uint16_t(first), uint16_t(last));
}

uint16_t NextStepInSection(const SliceTablesView& t, uint16_t current, uint32_t section) {
    const uint16_t next = NextStep(t, current);
    // Tested before unpacking: kWholeCycle would unpack to a first step of 65535.
    if (section == kWholeCycle)
        return next;
    const auto first = uint16_t(section >> 16);
    const auto last = uint16_t(section & 0xFFFF);
    return next < first || next > last ? first : next;
}

} // namespace beatmaps
