// The slice sequencer: at each slice-end sync the channel jumps to the next step's slice, and
// the next sync is set where that step's time, scaled by the speed factor, is up. What a step
// sounds like besides its slice and its length (the join into it, what it plays past its
// slice's end, its key) is planned by StepPlan.h from the properties and what the mixer keeps.

#include "playback/SliceSequencer.h"

#include "beatmaps/SectionSteps.h"
#include "beatmaps/SliceSteps.h"
#include "beatmaps/Truncate.h"
#include "playback/StepPlan.h"

#include <algorithm>

namespace playback {
namespace {

// Transposed steps make up the frames their rounding cost up to this much, no more: a step too
// short to be made exact, or cut short by a move, does not owe its lateness to the steps after
// it.
constexpr double kMaxTransposeCarry = 2.0;

} // namespace

void SliceSequencer::Install(const beatmaps::SliceTables& t) {
    std::copy(t.SliceStarts.begin(), t.SliceStarts.end(), SliceStarts);
    std::copy(t.SliceGrid.begin(), t.SliceGrid.end(), SliceGrid);
    std::copy(t.SliceOrder.begin(), t.SliceOrder.end(), SliceOrder);
    nSourceSlices = t.nSourceSlices;
    nGridSteps = t.nGridSteps;
    nSourceBytes = t.nSourceBytes;
    fMaxSpeed = t.fMaxSpeed;
    bSliceOrder = t.bSliceOrder;
    bVariable = t.bVariable;
    // The sequencer's first advance wraps to step 0.
    nCurrentStep.store(uint16_t(nGridSteps - 1));
}

void SliceSequencer::SetStreamLength(int64_t loopBytes) {
    nLoopBytes = loopBytes;
    if (nSourceBytes == 0)
        nSourceBytes = nLoopBytes;
}

beatmaps::SliceTablesView SliceSequencer::Tables() const {
    return beatmaps::SliceTablesView(SliceStarts, SliceGrid, SliceOrder, nSourceSlices, nGridSteps,
                                     nSourceBytes, nLoopBytes, fMaxSpeed, bSliceOrder, bVariable);
}

float SliceSequencer::SpeedFactor() {
    const beatmaps::SliceTablesView tables = Tables();
    float speed = propSpeedCurrent.load(std::memory_order_relaxed);
    if (beatmaps::AboveCap(tables, speed)) {
        propSpeedCurrent.store(fMaxSpeed, std::memory_order_relaxed);
        speed = fMaxSpeed;
    }
    return beatmaps::PlayingSpeed(tables, speed);
}

void SliceSequencer::Advance(DWORD channel, SYNCPROC* proc, DWORD user) {
    const beatmaps::SliceTablesView tables = Tables();
    const uint16_t q =
        beatmaps::NextStepInSection(tables, nCurrentStep.load(std::memory_order_relaxed),
                                    nSectionSteps.load(std::memory_order_relaxed));
    nCurrentStep.store(q, std::memory_order_relaxed);

    const int64_t jump = beatmaps::SliceStartByte(tables, beatmaps::PlayedSlice(tables, q));
    BASS_ChannelRemoveSync(channel, hSync.load(std::memory_order_relaxed));

    // The step's end is measured from its slice's start, not from where the channel is.
    const int64_t end = beatmaps::StepEndByte(tables, q, jump, double(SpeedFactor()));
    // The jump (to 0 should the library refuse it), joined and transposed as the control says.
    const int64_t stepEnd = StartStep(channel, q, jump, jump, end, false);
    hSync.store(
        BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(stepEnd), proc, user),
        std::memory_order_relaxed);
}

void SliceSequencer::Place(DWORD channel, uint16_t q, int64_t jump, int64_t at, SYNCPROC* proc,
                           DWORD user) {
    nCurrentStep.store(q, std::memory_order_relaxed);
    const int64_t end = beatmaps::StepEndByte(Tables(), q, jump, double(SpeedFactor()));
    // Placed at `at` (at 0 should the library refuse it), shaped as every step is.
    const int64_t stepEnd = StartStep(channel, q, jump, at, end, true);
    hSync.store(
        BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(stepEnd), proc, user),
        std::memory_order_relaxed);
}

int64_t SliceSequencer::StartStep(DWORD channel, uint16_t q, int64_t jump, int64_t from,
                                  int64_t end, bool placed) {
    const int32_t cents = std::clamp<int32_t>(nTransposeCents.load(std::memory_order_relaxed),
                                              -kMaxTransposeCents, kMaxTransposeCents);
    const short sliceEnd = std::clamp<short>(nSliceEnd.load(std::memory_order_relaxed),
                                             kSliceEndRunOn, kSliceEndExtend);
    const auto fadeMs =
        DWORD(std::clamp<short>(nJoinFadeMs.load(std::memory_order_relaxed), 0, kMaxJoinFadeMs));
    const int32_t before = nCentsInForce.exchange(cents, std::memory_order_relaxed);

    // What the step now ending took, heard from the mixer: it knows where its reader stood
    // when it passed the step's end, which the arithmetic below can only estimate.
    if (const int64_t planned = nTransposeHeard.exchange(0, std::memory_order_relaxed);
        planned > 0 && !placed)
        TakeTransposeCarry(channel, planned);

    StepRequest request;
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
    const StepPlan plan = PlanStep(request);
    if (plan.heard > 0)
        nTransposeHeard.store(plan.heard, std::memory_order_relaxed);
    if (placed)
        StartStepOffset = nSourceBytes > 0 ? double(from - jump) / double(nSourceBytes) : 0.0;
    // The jump (to 0 should the library refuse it), joined as planned.
    if (!BASS_ChannelJump(channel, QWORD(plan.start), &plan.join))
        BASS_ChannelJump(channel, 0, &plan.join);
    return plan.stepEnd;
}

void SliceSequencer::TakeTransposeCarry(DWORD channel, int64_t planned) {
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

int SliceSequencer::TransposedRate(int64_t hz) const {
    const int32_t cents = nCentsInForce.load(std::memory_order_relaxed);
    return cents == 0 ? beatmaps::Truncate<int>(double(hz)) : TransposedHz(double(hz), cents);
}

void SliceSequencer::BeginStream(DWORD channel) {
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(channel, &info);
    nBaseRate.store(info.freq);
    nFrameBytes.store(std::max<DWORD>(1, 2 * info.chans));
    nCentsInForce.store(0);
    nTransposeCarry.store(0.0);
    nTransposeHeard.store(0);
    StartStepOffset = 0.0;
}

std::optional<SliceSequencer::HeardStep>
SliceSequencer::HeardStepOf(DWORD channel, const BASS_CHANNELINFO& info, double factor) const {
    BASS_JOINPOS heard{};
    if (channel == 0 || !BASS_ChannelGetJoinPosition(channel, &heard))
        return std::nullopt;
    // Slower than written every step plays on past its slice, where its bytes are the next
    // slice's: the step's own time tells where it is, re-timed or not.
    const bool retimed = (heard.tag & kTagRetimed) != 0 || factor > 1.0;
    if ((heard.tag & kTagStep) == 0 || !retimed || heard.freq == 0)
        return std::nullopt;
    const int last = nGridSteps < kMapEntries ? nGridSteps : kMapEntries - 1;
    const auto q = uint16_t(std::min<int>(int(heard.tag & kTagStepMask), last));
    // The time heard since the step began, as bytes of the sound at the rate SetRate gave.
    const double bytes =
        double(heard.played) / double(heard.freq) * double(info.freq) * double(2 * info.chans);
    double offset = nSourceBytes > 0 ? bytes / double(nSourceBytes) : 0.0;
    if (heard.tag & kTagPlaced)
        offset += StartStepOffset;
    double grid = double(SliceGrid[q]) + double(float(offset)) / factor;
    // A step's time is up at the next grid point, whatever the factor did meanwhile.
    if (q < last)
        grid = std::min(grid, double(SliceGrid[q + 1]));
    return HeardStep{q, grid};
}

} // namespace playback
