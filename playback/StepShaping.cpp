// What a step sounds like besides its slice and its length: the join into it, what it plays
// past its slice's end, and its key. With every property at its default a step is a plain move
// of the channel, and the output is what it always was.

#include "control/OrvexCtrl.h"

#include "beatmaps/SliceSteps.h"
#include "beatmaps/Truncate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kCentsPerOctave = 1200.0;
// What a step's jump carries for the display: the step, and whether its bytes tell its time.
constexpr DWORD kTagStepMask = 0xFFFF;
constexpr DWORD kTagStep = 1u << 16;    // a step of the sequencer
constexpr DWORD kTagRetimed = 1u << 17; // transposed, given a tail, or past the sound's end
constexpr DWORD kTagPlaced = 1u << 18;  // a load's first step, begun inside it
// Transposed steps make up the frames their rounding cost up to this much, no more: a step too
// short to be made exact, or cut short by a move, does not owe its lateness to the steps after
// it.
constexpr double kMaxTransposeCarry = 2.0;

int TransposedHz(double hz, LONG cents) {
    return beatmaps::Truncate<int>(hz * std::exp2(double(cents) / kCentsPerOctave));
}

// The output frames a reader moving `ratio` frames per output frame takes to reach `frames`.
int64_t FramesToReach(int64_t frames, double ratio) {
    constexpr double kSlack = 1e-9; // a whole number must not round up to the next
    return int64_t(std::ceil(double(frames) / ratio - kSlack));
}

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

    BASS_JOIN join{};
    join.fade = fadeMs;
    int64_t start = from;
    int64_t stepEnd = end;
    const DWORD base = nBaseRate.load(std::memory_order_relaxed);
    if ((cents != 0 || before != 0) && base != 0) {
        const int hz = TransposedHz(double(base), cents);
        join.freq = hz > 0 ? DWORD(hz) : 0;
        if (cents != 0 && hz > 0) {
            // The reader now passes `ratio` frames of the sound per frame heard: the step
            // starts as far into its slice and ends where it has lasted as long as at 0 cents,
            // its rounding made up over the steps that follow.
            const double ratio = double(hz) / double(base);
            const int64_t frameBytes = std::max<DWORD>(1, nFrameBytes.load());
            const int64_t slice = jump / frameBytes;
            const int64_t at = from / frameBytes;
            const int64_t heard = end / frameBytes - at;
            const int64_t begin = slice + std::llround(double(at - slice) * ratio);
            if (heard > 0) {
                const double carry = nTransposeCarry.load(std::memory_order_relaxed);
                const int64_t target = std::max<int64_t>(1, heard - std::llround(carry));
                int64_t frames = std::max<int64_t>(1, int64_t(std::floor(double(target) * ratio)));
                int64_t took = FramesToReach(frames, ratio);
                if (const int64_t more = FramesToReach(frames + 1, ratio);
                    std::llabs(more - target) < std::llabs(took - target)) {
                    ++frames;
                    took = more;
                }
                nTransposeHeard.store(heard, std::memory_order_relaxed);
                start = begin * frameBytes;
                stepEnd = (begin + frames) * frameBytes;
            }
        }
    }

    if (sliceEnd != kSliceEndRunOn) {
        const beatmaps::SliceTablesView tables = Tables();
        const uint16_t k = beatmaps::PlayedSlice(tables, q);
        if (k + 1 <= nSourceSlices && k + 1 < kMapEntries) {
            const int64_t sliceEndByte = beatmaps::SliceStartByte(tables, uint16_t(k + 1));
            // Only a step longer than its slice has anything past the slice's end.
            if (stepEnd > sliceEndByte && sliceEndByte > jump) {
                join.tail = sliceEnd == kSliceEndGate ? BASS_TAIL_GATE : BASS_TAIL_EXTEND;
                join.tailpos = QWORD(sliceEndByte);
                join.tailfade = std::max(fadeMs, kMinGateMs);
            }
        }
    }

    join.tag = kTagStep | q;
    // A step that plays on past the end of the sound goes on in silence, where the position
    // stands still: its bytes do not tell its time either.
    if (cents != 0 || join.tail != BASS_TAIL_RUNON || stepEnd > nSourceBytes)
        join.tag |= kTagRetimed;
    if (placed) {
        join.tag |= kTagPlaced;
        StartStepOffset = nSourceBytes > 0 ? double(from - jump) / double(nSourceBytes) : 0.0;
    }
    if (!BASS_ChannelJump(channel, QWORD(start), &join))
        BASS_ChannelJump(channel, 0, &join);
    return stepEnd;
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
