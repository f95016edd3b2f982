#pragma once

// A control site that records what the control asked of its window: repaints, timers, message
// boxes. The tests drive ticks and paints themselves.

#include "platform/framework/ControlSite.h"
#include "platform/framework/EventSink.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class RecordingSite : public framework::ControlSite {
public:
    explicit RecordingSite(int width = 400, int height = 40, bool window = true)
        : width_(width), height_(height), window_(window) {}

    bool HasWindow() const override { return window_; }
    gfx::Rect GetClientRect() const override { return {0, 0, width_, height_}; }
    void InvalidateWindow() override { ++invalidations; }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        if (refuseTimers)
            return 0;
        timers[id] = periodMs;
        return id;
    }
    void StopTimer(uint32_t id) override { timers.erase(id); }
    void MessageBox(const std::string& text) override { messages.push_back(text); }

    void SetWindow(bool exists) { window_ = exists; }

    int invalidations = 0;
    bool refuseTimers = false;
    std::map<uint32_t, uint32_t> timers; // id -> period of the running timers
    std::vector<std::string> messages;

private:
    int width_;
    int height_;
    bool window_;
};

// Records every event and notification a control fires.
class RecordingSink : public framework::EventSink {
public:
    struct Fired {
        DISPID id;
        std::string name;
        std::vector<framework::Variant> args;
    };
    void OnEvent(DISPID id, const std::string& name,
                 const std::vector<framework::Variant>& args) override {
        fired.push_back({id, name, args});
    }
    std::vector<Fired> fired;
};

} // namespace testsupport
