// What a step sounds like besides its slice and its length: the join into it, what it plays
// past its slice's end, and its key. The record's side: the properties and what the mixer keeps
// of the steps go into the step's plan (StepPlan.h), and the plan onto the channel.

#include "control/OrvexCtrl.h"

#include "beatmaps/SliceSteps.h"
#include "beatmaps/Truncate.h"
#include "playback/StepPlan.h"

#include <algorithm>

namespace {

using playback::kTagPlaced;
using playback::kTagRetimed;
using playback::kTagStep;
using playback::kTagStepMask;
using playback::TransposedHz;
// Transposed steps make up the frames their rounding cost up to this much, no more: a step too
// short to be made exact, or cut short by a move, does not owe its lateness to the steps after
// it.
constexpr double kMaxTransposeCarry = 2.0;

} // namespace

// Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
int64_t COrvexCtrl::StartStep(DWORD channel, uint16_t q, int64_t jump, int64_t from, int64_t end,
                              bool placed) {
    const LONG cents = std::clamp<LONG>(nTransposeCents.load(std::memory_order_relaxed),
                                        -kMaxTransposeCents, kMaxTransposeCents);
    const short sliceEnd = std::clamp<short>(nSliceEnd.load(std::memory_order_relaxed),
                                             kSliceEndRunOn, kSliceEndExtend);
    const auto fadeMs =
        DWORD(std::clamp<short>(nJoinFadeMs.load(std::memory_order_relaxed), 0, kMaxJoinFadeMs));
    const LONG before = nCentsInForce.exchange(cents, std::memory_order_relaxed);

    // What the step now ending took, heard from the mixer: it knows where its reader stood
    // when it passed the step's end, which the arithmetic below can only estimate.
    if (const int64_t planned = nTransposeHeard.exchange(0, std::memory_order_relaxed);
        planned > 0 && !placed)
        TakeTransposeCarry(channel, planned);

    playback::StepRequest request;
    request.step = q;
    request.jump = jump;
    request.from = from;
    request.end = end;
    request.sourceBytes = nSourceBytes;
    request.placed = placed;
    request.cents = cents;
    request.centsBefore = before;
    request.fadeMs = fadeMs;
    request.baseRate = nBaseRate.load(std::memory_order_relaxed);
    request.frameBytes = std::max<DWORD>(1, nFrameBytes.load());
    request.carry = nTransposeCarry.load(std::memory_order_relaxed);
    if (sliceEnd != kSliceEndRunOn) {
        const beatmaps::SliceTablesView tables = Tables();
        const uint16_t k = beatmaps::PlayedSlice(tables, q);
        if (k + 1 <= nSourceSlices && k + 1 < kMapEntries) {
            request.sliceEnd = beatmaps::SliceStartByte(tables, uint16_t(k + 1));
            request.tail = sliceEnd == kSliceEndGate ? BASS_TAIL_GATE : BASS_TAIL_EXTEND;
            request.tailFadeMs = std::max(fadeMs, kMinGateMs);
        }
    }
    const playback::StepPlan plan = playback::PlanStep(request);
    if (plan.heard > 0)
        nTransposeHeard.store(plan.heard, std::memory_order_relaxed);
    if (placed)
        StartStepOffset = nSourceBytes > 0 ? double(from - jump) / double(nSourceBytes) : 0.0;
    // The jump (to 0 should the library refuse it), joined as planned.
    if (!BASS_ChannelJump(channel, QWORD(plan.start), &plan.join))
        BASS_ChannelJump(channel, 0, &plan.join);
    return plan.stepEnd;
}

// Mixing thread: no allocation, no I/O, no waiting.
void COrvexCtrl::TakeTransposeCarry(DWORD channel, int64_t planned) {
    BASS_JOINPOS ended{};
    const DWORD base = nBaseRate.load(std::memory_order_relaxed);
    if (!BASS_ChannelGetJoinPosition(channel, &ended) || ended.freq == 0 || base == 0)
        return;
    // In frames of the sound at the rate SetRate gave, as the steps' lengths are counted.
    const double took = double(ended.played) * double(base) / double(ended.freq);
    const double carry = nTransposeCarry.load(std::memory_order_relaxed) + took - double(planned);
    nTransposeCarry.store(std::clamp(carry, -kMaxTransposeCarry, kMaxTransposeCarry),
                          std::memory_order_relaxed);
}

int COrvexCtrl::TransposedRate(int64_t hz) const {
    const LONG cents = nCentsInForce.load(std::memory_order_relaxed);
    return cents == 0 ? beatmaps::Truncate<int>(double(hz)) : TransposedHz(double(hz), cents);
}

void COrvexCtrl::BeginSteps() {
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(m_channel, &info);
    nBaseRate.store(info.freq);
    nFrameBytes.store(std::max<DWORD>(1, 2 * info.chans));
    nCentsInForce.store(0);
    nTransposeCarry.store(0.0);
    nTransposeHeard.store(0);
    StartStepOffset = 0.0;
}

std::optional<COrvexCtrl::HeardStep> COrvexCtrl::HeardRetimedStep(double factor) {
    BASS_JOINPOS heard{};
    if (m_channel == 0 || !BASS_ChannelGetJoinPosition(m_channel, &heard))
        return std::nullopt;
    // Slower than written every step plays on past its slice, where its bytes are the next
    // slice's: the step's own time tells where it is, re-timed or not.
    const bool retimed = (heard.tag & kTagRetimed) != 0 || factor > 1.0;
    if ((heard.tag & kTagStep) == 0 || !retimed || heard.freq == 0)
        return std::nullopt;
    const int last = nGridSteps < kMapEntries ? nGridSteps : kMapEntries - 1;
    const auto q = uint16_t(std::min<int>(int(heard.tag & kTagStepMask), last));
    // The time heard since the step began, as bytes of the sound at the rate SetRate gave.
    const double bytes = double(heard.played) / double(heard.freq) * double(ChannelInfo.freq) *
                         double(2 * ChannelInfo.chans);
    double offset = nSourceBytes > 0 ? bytes / double(nSourceBytes) : 0.0;
    if (heard.tag & kTagPlaced)
        offset += StartStepOffset;
    double grid = double(SliceGrid[q]) + double(float(offset)) / factor;
    // A step's time is up at the next grid point, whatever the factor did meanwhile.
    if (q < last)
        grid = std::min(grid, double(SliceGrid[q + 1]));
    return HeardStep{q, grid};
}
