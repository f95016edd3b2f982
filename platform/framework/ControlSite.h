#pragma once

#include "platform/gfx/Rect.h"

#include <cstdint>
#include <string>

namespace framework {

// What the host provides for a control's window. All calls come on the host's thread.
class ControlSite {
public:
    virtual ~ControlSite() = default;

    virtual bool HasWindow() const = 0;
    virtual gfx::Rect GetClientRect() const = 0;
    // Invalidates the whole window without erasing; the host paints it later on its thread.
    virtual void InvalidateWindow() = 0;
    // Starts (or restarts) window timer `id`; returns a nonzero identifier, or 0 if refused.
    virtual uint32_t StartTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void StopTimer(uint32_t id) = 0;
    // A modal message box with an OK button.
    virtual void MessageBox(const std::string& text) = 0;
};

} // namespace framework
