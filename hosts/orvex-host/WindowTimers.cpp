/*
 * Keeps a due time for each timer id; the caller sleeps for MsUntilNext and then collects the ids
 * from TakeDue, passing in the current time itself.
 */
#include "hosts/orvex-host/WindowTimers.h"

#include <algorithm>
#include <climits>

namespace host {

void WindowTimers::Start(uint32_t id, uint32_t periodMs, Clock::time_point now) {
    const Clock::duration period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
    timers_[id] = Timer{period, now + period};
}

void WindowTimers::Stop(uint32_t id) {
    timers_.erase(id);
}

int WindowTimers::MsUntilNext(Clock::time_point now) const {
    if (timers_.empty())
        return -1;
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [id, timer] : timers_)
        next = std::min(next, timer.due);
    if (next <= now)
        return 0;
    // Rounded down, a wait of 0.4 ms would become 0 and the caller would wake before anything is
    // due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return int(std::min<decltype(wait)>(wait, INT_MAX));
}

std::vector<uint32_t> WindowTimers::TakeDue(Clock::time_point now) {
    std::vector<std::pair<Clock::time_point, uint32_t>> due;
    for (auto& [id, timer] : timers_) {
        if (timer.due > now)
            continue;
        due.emplace_back(timer.due, id);
        // Counting from the due time keeps the beat steady: due at 100 with period 20, taken at
        // 105, gives 120. Taken at 150, 120 is already past, so it becomes 170.
        timer.due += timer.period;
        if (timer.due <= now)
            timer.due = now + timer.period;
    }
    std::sort(due.begin(), due.end());
    std::vector<uint32_t> ids;
    ids.reserve(due.size());
    for (const auto& [at, id] : due)
        ids.push_back(id);
    return ids;
}

} // namespace host
