#pragma once

// Window timers in virtual time: each ticks at its due times, in order, on the host's thread.

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

class VirtualWindow;

class VirtualTimers {
public:
    struct Tick {
        VirtualWindow* window;
        uint32_t id;
        uint64_t dueMs;
    };

    void Start(VirtualWindow* window, uint32_t id, uint32_t periodMs, uint64_t nowMs);
    void Stop(VirtualWindow* window, uint32_t id);
    void StopAll(VirtualWindow* window);
    // The earliest tick due at or before `untilMs`, which is then rescheduled one period on.
    std::optional<Tick> PopDue(uint64_t untilMs);

private:
    struct Timer {
        VirtualWindow* window;
        uint32_t id;
        uint32_t periodMs;
        uint64_t dueMs;
        uint64_t order; // breaks ties between timers due at the same moment
    };
    std::vector<Timer> timers_;
    uint64_t nextOrder_ = 0;
};

} // namespace host
