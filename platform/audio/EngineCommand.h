#pragma once

// What a host call asks of a channel that the real-time mixer owns: posted by the host, applied
// by the mixer before the next block it mixes.

#include "platform/audio/Join.h"
#include "platform/audio/bass.h"

#include <cstdint>

namespace audio::detail {

class Channel;

struct EngineCommand {
    enum class Op : uint8_t {
        Add,  // the channel joins the mix
        Free, // the channel leaves it, and is handed back to the host to delete
        Play,
        Pause,
        SetPosition,
        Jump,
        SetRate,
        SetVolume,
        SetPan,
        SlideVolume,
        AddSync,
        RemoveSync,
    };
    Op op = Op::Add;
    Channel* channel = nullptr;
    uint64_t seq = 0;
    int64_t frame = 0;  // a position, a sync's frame or a slide's length
    double value = 0.0; // a rate, volume, pan or slide target
    bool flag = false;  // Play's restart, a slide's stop at its end
    HSYNC sync = 0;
    SYNCPROC* proc = nullptr;
    DWORD user = 0;
    JoinRequest join{};
};

} // namespace audio::detail
