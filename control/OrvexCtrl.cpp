// Construction, destruction, the window hooks, the reset hook and the instance table.

#include "control/OrvexCtrl.h"

#include "platform/gfx/Bitmap.h"

std::atomic<COrvexCtrl*> COrvexCtrl::instanceTable[COrvexCtrl::kInstanceSlots] = {};

COrvexCtrl* COrvexCtrl::LookupInstance(long index) {
    if (index < 0 || index >= kInstanceSlots)
        return nullptr;
    return instanceTable[index].load(std::memory_order_acquire);
}

COrvexCtrl::COrvexCtrl() {
    InitializeIIDs("_DOrvex", "_DOrvexEvents");

    // The default beat grouping, four groups of four beats, made exactly as a host would.
    setBeats(0, 4);
    setBeats(4, 4);
    setBeats(8, 4);
    setBeats(12, 4);

    BeatMap[0] = 0.0f;
    BeatMap[1] = 1.0f;

    ReadSetting();

    // The lowest free entry; construction and destruction happen on the host's thread only, so
    // the scan needs no compare-and-swap against another writer.
    for (int i = 0; i < kInstanceSlots; ++i) {
        if (instanceTable[i].load(std::memory_order_relaxed) == nullptr) {
            instanceTable[i].store(this, std::memory_order_release);
            nSlot = i;
            bHasSlot = 1;
            break;
        }
    }

    for (int k = 0; k < kMapEntries; ++k)
        SliceOrder[k] = uint16_t(k);
}

COrvexCtrl::~COrvexCtrl() {
    // Freed before the entry is released: once the library has freed the stream its sync is
    // not running and will not run again, so no late step can act on a newer control that
    // takes the same entry.
    FreeStream();
    if (bInitBASS)
        BASS_Free();
    if (bHasSlot)
        instanceTable[nSlot].store(nullptr, std::memory_order_release);
    OffscreenBitmap.reset();
}

int COrvexCtrl::OnCreate() {
    if (ControlBase::OnCreate() == -1)
        return -1;
    if (bTimerActive)
        StartEventTimer();
    if (m_lReadyState != framework::kReadyStateComplete) {
        m_lReadyState = framework::kReadyStateComplete;
        FireReadyStateChange();
    }
    FireReadyStateChange();
    return 0;
}

void COrvexCtrl::OnDestroy() {
    if (bTimerActive)
        StopEventTimer();
    ControlBase::OnDestroy();
}

void COrvexCtrl::OnResetState() {
    ControlBase::OnResetState();
}
