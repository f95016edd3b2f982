#pragma once

#include "platform/audio/SoundSharing.h"

#include <cstdint>

namespace audio::detail {

enum class LoadKind { Mapped, Decoded, Shared };

// The engine's side of GetSoundStatistics: lock-free counters, any thread.
void CountStorage(int storesDelta, int64_t samplesDelta);
void CountGrowth();
void CountLoad(LoadKind kind);

} // namespace audio::detail
