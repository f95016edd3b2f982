#pragma once

// The window the page gives one control: the element's canvas, seen from the module. Timers,
// message boxes and events go out to the page (web/worklet.js passes them on to the element);
// paints land in a bitmap whose pixels the element puts into its canvas.

#include "platform/framework/ControlSite.h"
#include "platform/framework/EventSink.h"
#include "platform/gfx/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace web {

class WebWindow : public framework::ControlSite, public framework::EventSink {
public:
    WebWindow(int id, int width, int height);

    void Create() { exists_ = true; }
    void Destroy();
    // The element's CSS box changed: the next paint fills the new size.
    void Resize(int width, int height);
    // Whether a paint is pending; clears the request.
    bool TakeInvalid();
    gfx::Bitmap& Pixels() { return pixels_; }
    // The pixels as the canvas takes them (RGBA, opaque), refreshed from Pixels().
    const std::vector<uint8_t>& CanvasPixels();

    bool HasWindow() const override { return exists_; }
    gfx::Rect GetClientRect() const override { return {0, 0, width_, height_}; }
    void InvalidateWindow() override;
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override;
    void StopTimer(uint32_t id) override;
    void MessageBox(const std::string& text) override;
    void OnEvent(DISPID id, const std::string& name,
                 const std::vector<framework::Variant>& args) override;

private:
    int id_;
    int width_;
    int height_;
    bool exists_ = false;
    bool invalid_ = false;
    std::vector<uint32_t> timers_; // running, so that a destroyed window stops them
    gfx::Bitmap pixels_;
    std::vector<uint8_t> rgba_;
};

// A value as JSON: true/false, a number, a string, null for none.
std::string ToJson(const framework::Variant& value);
std::string JsonString(const std::string& text);

} // namespace web
