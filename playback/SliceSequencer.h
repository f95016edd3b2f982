#pragma once

// The slice sequencer: what the mixing thread reads and writes of one control (the mixer-read
// set), the one rule by which the host hands it a sound's tables, and the work the mixer does at
// each slice-end sync: the next step chosen, planned (StepPlan.h) and put on the channel, and
// the sync for its end set.
//
// The handover rule, stated once: the plain fields below are written only by Install (and the
// loop's length right after a stream is created), while no stream of the control exists, that
// is after the old stream is freed and before the new stream's first slice-end sync is set. The
// engine guarantees that once BASS_StreamFree (or BASS_ChannelRemoveSync) has returned on
// another thread, that stream's sync callback is not running and will not run again; a new
// stream runs no callback before its sync is set, and setting it publishes what was written
// before. The atomics are shared with the host while a stream plays: each is read and written
// whole, and publishes nothing else. Hosts never write the set directly: they go through the
// control's properties and methods.

#include "beatmaps/MapEntries.h"
#include "beatmaps/SliceTables.h"
#include "platform/audio/bass.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace playback {

class SliceSequencer {
public:
    static constexpr int kMapEntries = beatmaps::kMapEntries;
    // The ranges the join, slice-end and transposition properties play within (stored as the
    // host puts them, played as the nearest end of the range).
    static constexpr short kMaxJoinFadeMs = 50;
    static constexpr short kSliceEndRunOn = 0;
    static constexpr short kSliceEndGate = 1;
    static constexpr short kSliceEndExtend = 2;
    static constexpr int32_t kMaxTransposeCents = 1200;
    // A gate fades out over at least this long.
    static constexpr DWORD kMinGateMs = 2;

    // --- The mixer-read set ---------------------------------------------------------------

    // The tables (plain fields: the handover rule above).
    int64_t nLoopBytes = 10000;            // bytes of one pass of the loop
    int64_t nSourceBytes = 10000;          // scale of SliceStarts
    float fMaxSpeed = 1.0f;                // slice order: speed cap
    BOOL bSliceOrder = 0;                  // a slice order file was read at the last load
    uint16_t SliceOrder[kMapEntries] = {}; // slice order: source slice of each step
    float SliceGrid[kMapEntries] = {};     // timing grid of the steps
    float SliceStarts[kMapEntries] = {};   // source positions of slices
    uint16_t nGridSteps = 20;              // play steps per pass
    uint16_t nSourceSlices = 20;           // source slices
    BOOL bVariable = 0;                    // the sound can be re-timed

    // Shared with the host.
    std::atomic<uint16_t> nCurrentStep{0};     // the step now sounding
    std::atomic<DWORD> hSync{0};               // the slice-end sync now set
    std::atomic<float> propSpeedCurrent{0.5f}; // property: speed factor in force
    std::atomic<short> nJoinFadeMs{0};         // property: ms of the crossfade at each jump
    std::atomic<short> nSliceEnd{0};           // property: what a step plays past its slice
    std::atomic<int32_t> nTransposeCents{0};   // property: key change, the tempo kept
    // The steps of the looped section (beatmaps::PackSection), kWholeCycle when none.
    std::atomic<uint32_t> nSectionSteps{0xFFFFFFFFu};

    // What the mixer keeps of the steps it shapes; a new stream resets them (BeginStream).
    std::atomic<DWORD> nBaseRate{0};       // the rate SetRate gave, or the sound's own
    std::atomic<DWORD> nFrameBytes{4};     // bytes of one frame of the stream
    std::atomic<int32_t> nCentsInForce{0}; // transposition of the step now sounding
    // Frames (of the sound at nBaseRate) transposed steps ran over so far, as the mixer heard
    // them, and the frames the step now sounding was planned to last, 0 when not transposed.
    std::atomic<double> nTransposeCarry{0.0};
    std::atomic<int64_t> nTransposeHeard{0};
    double StartStepOffset = 0.0; // host thread: a placed start's offset into its step

    // --- Host thread ----------------------------------------------------------------------

    // The handover: a sound's tables, while no stream of the control exists. The loop's length
    // is the stream's, not the tables'; the first advance wraps to step 0.
    void Install(const beatmaps::SliceTables& tables);
    // The new stream's pass, `loopBytes` long, right after it is created: the scale of the
    // slice starts too, unless the companion files gave one.
    void SetStreamLength(int64_t loopBytes);
    // A new stream's rate and format, before its first step.
    void BeginStream(DWORD channel);
    // Places a load's first step: step q, whose slice starts at `jump`, begun at byte `at`, and
    // the sync for its end, which calls `proc` with `user`.
    void Place(DWORD channel, uint16_t q, int64_t jump, int64_t at, SYNCPROC* proc, DWORD user);
    // The rate SetRate gave (hz), as the channel plays it under the transposition of the step
    // now sounding.
    int TransposedRate(int64_t hz) const;

    // The step being heard and where it has got to on the time axis of SliceGrid, when that
    // step was re-timed (transposed or given a tail) or plays slower than written (`factor`,
    // the speed factor that scales its time, above 1), so that the byte position cannot tell.
    // `info` holds the rate SetRate gave and the channel's format.
    struct HeardStep {
        uint16_t step = 0;
        double grid = 0.0;
    };
    std::optional<HeardStep> HeardStepOf(DWORD channel, const BASS_CHANNELINFO& info,
                                         double factor) const;

    // --- Mixing thread (and the host's load): no allocation, no I/O, no waiting -------------

    // The tables as the step arithmetic and the display position take them.
    beatmaps::SliceTablesView Tables() const;
    // The speed factor the steps play at; a speed above the slice order's cap becomes the cap.
    float SpeedFactor();
    // At a slice-end sync: the channel moved to the next step of the section, and the sync for
    // that step's end set, calling `proc` with `user`.
    void Advance(DWORD channel, SYNCPROC* proc, DWORD user);
    // Moves `channel` to step q, whose slice starts at byte `jump`, at byte `from` (the slice
    // start, or a place a load starts inside it), joined, ended and transposed as the
    // properties say, and returns the byte where the step ends: `end` at 0 cents, else where it
    // lasts as long in time.
    int64_t StartStep(DWORD channel, uint16_t q, int64_t jump, int64_t from, int64_t end,
                      bool placed);
    // Takes into the carry what the step now ending, planned to last `planned` frames, took.
    void TakeTransposeCarry(DWORD channel, int64_t planned);
};

} // namespace playback
