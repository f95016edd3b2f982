/*
 * Keeps periodic timers in one flat list and hands out their ticks singly in due order; a caller
 * works through a stretch of time by calling PopDue until it returns nothing.
 */
#include "hosts/orvex-host/VirtualTimers.h"

#include <algorithm>

namespace host {

void VirtualTimers::Start(VirtualWindow* window, uint32_t id, uint32_t periodMs, uint64_t nowMs) {
    // Starting a running timer again restarts it with the new period.
    Stop(window, id);
    timers_.push_back({window, id, periodMs, nowMs + periodMs, nextOrder_++});
}

void VirtualTimers::Stop(VirtualWindow* window, uint32_t id) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

void VirtualTimers::StopAll(VirtualWindow* window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

std::optional<VirtualTimers::Tick> VirtualTimers::PopDue(uint64_t untilMs) {
    auto earliest = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    if (earliest == timers_.end() || earliest->dueMs > untilMs)
        return std::nullopt;
    Tick tick{earliest->window, earliest->id, earliest->dueMs};
    // Counted from the due time, so a 50 ms timer started at 0 and drained up to 160 gives 50, 100
    // and 150.
    earliest->dueMs += earliest->periodMs;
    // A new order number lets timers already waiting for that same moment go first.
    earliest->order = nextOrder_++;
    return tick;
}

} // namespace host
