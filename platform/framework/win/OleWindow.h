#pragma once

// The control's window on Windows: a child window of the container's, in which the control
// paints (its picture copied in one block), whose timers tick and whose left-button clicks
// reach the control, all on the host's thread through the window's messages.

#include "platform/framework/win/ControlBridge.h"

#include <windows.h>
// The site's own name, not the system's macro for MessageBoxW.
#undef MessageBox

namespace framework::win {

class ControlWindow : public WindowSite {
public:
    explicit ControlWindow(ControlBridge& bridge) : bridge_(bridge) {}
    ~ControlWindow() override { Destroy(); }
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // Creates the window in `parent` at `place` and tells the control; false when either fails.
    bool Create(HWND parent, const RECT& place);
    // Tells the control, then destroys the window; nothing when there is none.
    void Destroy();
    void Move(const RECT& place);
    HWND Handle() const { return window_; }

    // Copies the control's picture of `width` x `height` to `target` at (x, y).
    static void CopyPicture(ControlBridge& bridge, HDC target, int x, int y, int width, int height);

    // WindowSite
    bool HasWindow() const override { return window_ != nullptr; }
    void ClientSize(int& width, int& height) const override;
    void Invalidate() override;
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override;
    void StopTimer(uint32_t id) override;
    void MessageBox(const std::string& text) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);

    ControlBridge& bridge_;
    HWND window_ = nullptr;
};

} // namespace framework::win
