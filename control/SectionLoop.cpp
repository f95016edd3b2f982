// A section of the cycle on loop: the sequencer plays only the steps of matras
// nSectionFrom..nSectionTo, round and round. Without one every step plays, as always.

#include "control/OrvexCtrl.h"

#include "beatmaps/SectionSteps.h"

void COrvexCtrl::OnSectionChanged() {
    // Steps of a table being loaded are worked out again once it is built.
    const uint32_t section =
        bVariable ? beatmaps::SectionSteps(Tables(), nLoopCount, nLoops, nSectionFrom, nSectionTo)
                  : beatmaps::kWholeCycle;
    nSectionSteps.store(section, std::memory_order_relaxed);
}
