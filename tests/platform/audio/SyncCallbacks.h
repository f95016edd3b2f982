#pragma once

#include "platform/audio/bass.h"

#include <array>
#include <functional>

namespace audiotest {

// Sync callbacks for tests: a slot's function runs for syncs set with that slot as user data.
using SyncFunction = std::function<void(HSYNC sync, DWORD channel)>;
inline std::array<SyncFunction, 8>& SyncSlots() {
    static std::array<SyncFunction, 8> slots;
    return slots;
}
inline void RunSyncSlot(HSYNC sync, DWORD channel, DWORD, DWORD user) {
    SyncSlots()[user](sync, channel);
}
inline HSYNC SetSync(DWORD channel, QWORD bytes, DWORD slot) {
    return BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, bytes, &RunSyncSlot,
                               slot);
}

} // namespace audiotest
