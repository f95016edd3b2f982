#pragma once

// The window a host gives one control in virtual time.

#include "hosts/orvex-host/VirtualTimers.h"
#include "platform/framework/ControlSite.h"
#include "platform/gfx/Bitmap.h"

#include <functional>
#include <string>

namespace host {

class VirtualWindow : public framework::ControlSite {
public:
    VirtualWindow(VirtualTimers& timers, std::function<uint64_t()> now,
                  std::function<void(const std::string&)> messageBox, int width, int height)
        : timers_(timers), now_(std::move(now)), messageBox_(std::move(messageBox)), width_(width),
          height_(height), pixels_(width, height) {}
    ~VirtualWindow() override { timers_.StopAll(this); }

    void Create() { exists_ = true; }
    // The platform discards a window's timers with the window.
    void Destroy() {
        exists_ = false;
        invalid_ = false;
        timers_.StopAll(this);
    }
    // Whether a paint is pending; clears the request.
    bool TakeInvalid() {
        bool was = invalid_;
        invalid_ = false;
        return was;
    }
    // The window's pixels as the host shows them.
    gfx::Bitmap& Pixels() { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    bool HasWindow() const override { return exists_; }
    gfx::Rect GetClientRect() const override { return {0, 0, width_, height_}; }
    void InvalidateWindow() override {
        if (!exists_)
            return;
        invalid_ = true;
    }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        if (!exists_ || id == 0)
            return 0;
        timers_.Start(this, id, periodMs, now_());
        return id;
    }
    void StopTimer(uint32_t id) override { timers_.Stop(this, id); }
    void MessageBox(const std::string& text) override { messageBox_(text); }

private:
    VirtualTimers& timers_;
    std::function<uint64_t()> now_;
    std::function<void(const std::string&)> messageBox_;
    int width_;
    int height_;
    bool exists_ = false;
    bool invalid_ = false;
    gfx::Bitmap pixels_;
};

} // namespace host
