#pragma once

// The click at every matra and the count-in before the tabla, both mixed by the engine at the
// frame they belong to: a click starts from a mix-time sync on the control's channel at the
// start of each matra's slice, when the sequencer has just jumped there, and the count-in is a
// sound of its own whose end starts the control's channel.

#include "beatmaps/MapEntries.h"
#include "hosts/orvex-host/MatraClick.h"
#include "hosts/orvex-host/Talas.h"
#include "platform/audio/bass.h"

#include <array>
#include <atomic>
#include <cstdint>

class IOrvexHostView;

namespace host {

class ScratchSounds;

class StepClick {
public:
    explicit StepClick(ScratchSounds& sounds);
    ~StepClick();
    StepClick(const StepClick&) = delete;
    StepClick& operator=(const StepClick&) = delete;

    // Host thread, after every load: the clicks of the control's matra steps. False (and no
    // click) when its sound has no beat map to follow or more matra slices than the engine has
    // syncs for.
    bool Attach(IOrvexHostView& control, const Tala* tala);
    void SetOn(bool on) { on_.store(on, std::memory_order_relaxed); }
    bool On() const { return on_.load(std::memory_order_relaxed); }

    // Host thread: `matras` clicks at the tempo in force, counting in to sam, then the
    // control's channel starts at the very frame they end. False when it cannot be made.
    bool StartCountIn(IOrvexHostView& control, const Tala* tala, int matras);
    // The count-in's end has started the control's channel (the host then calls its Play).
    bool CountInDone() const { return countInDone_.load(std::memory_order_acquire); }
    bool CountingIn() const { return countIn_ != 0; }
    // Host thread: frees the count-in once it is done.
    void EndCountIn();

private:
    // Mixing thread: no allocation, no I/O, no waiting.
    static void StepSyncProc(HSYNC sync, DWORD channel, DWORD data, DWORD user);
    static void CountInEndProc(HSYNC sync, DWORD channel, DWORD data, DWORD user);

    static constexpr int kSlots = 8;
    static std::array<std::atomic<StepClick*>, kSlots> instances_;
    static constexpr int kMapEntries = beatmaps::kMapEntries;

    ScratchSounds& sounds_;
    int slot_ = -1;
    std::array<HSTREAM, kClickKinds> clicks_{};
    std::atomic<bool> on_{true};

    // Handed over to the mixing thread by setting the syncs, written only before they are set
    // (the stream they were set on freed first, or not yet made).
    const IOrvexHostView* control_ = nullptr;
    std::array<ClickKind, kMapEntries> kinds_{};
    std::array<int64_t, kMapEntries> sliceBytes_{};

    HSTREAM countIn_ = 0;
    DWORD tabla_ = 0;
    std::atomic<bool> countInDone_{false};
};

} // namespace host
