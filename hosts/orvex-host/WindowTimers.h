#pragma once

// The practice window's timers, kept on the window's own thread: the event loop sleeps until the
// next one is due (or an event comes) and then runs it, instead of a timer thread that wakes the
// loop through the display server at every tick. A stopped timer never fires again, not even a
// tick that was already due, as with the system's own window timers.

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace host {

class WindowTimers {
public:
    using Clock = std::chrono::steady_clock;

    // (Re)starts timer `id` (not 0): due every `periodMs` (at least 1) from `now` on.
    void Start(uint32_t id, uint32_t periodMs, Clock::time_point now);
    void Stop(uint32_t id);
    void StopAll() { timers_.clear(); }
    bool Running(uint32_t id) const { return timers_.count(id) != 0; }

    // Milliseconds until the next timer is due, rounded up (0 when one is due); -1 without any.
    int MsUntilNext(Clock::time_point now) const;
    // The timers due at `now`, earliest first, each rescheduled one period on; a timer that fell
    // behind by more than a period skips the ticks it missed.
    std::vector<uint32_t> TakeDue(Clock::time_point now);

private:
    struct Timer {
        Clock::duration period;
        Clock::time_point due;
    };
    std::map<uint32_t, Timer> timers_;
};

} // namespace host
