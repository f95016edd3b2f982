/*
 * Carries one control's requests out to the page and turns its painted bitmap into canvas bytes.
 * Every outgoing call passes the window's id, which is how the page tells windows apart. Painting
 * is a handshake: an invalidation sets a flag and notifies the page once, TakeInvalid clears the
 * flag, and CanvasPixels converts whatever the bitmap then holds. Timers and invalidations are
 * accepted only between Create and Destroy. Event arguments travel as JSON text built by the
 * helpers at the end.
 */
#include "web/WebWindow.h"

#include <algorithm>
#include <cmath>
#include <emscripten/emscripten.h>

// The page's side of a window; Module.orvexHost is set by web/worklet.js.
EM_JS(void, orvex_js_timer, (int window, int timer, int periodMs),
      { Module.orvexHost.timer(window, timer, periodMs); });
EM_JS(void, orvex_js_message, (int window, const char* text),
      { Module.orvexHost.message(window, UTF8ToString(text)); });
EM_JS(void, orvex_js_event, (int window, const char* name, const char* argsJson),
      { Module.orvexHost.event(window, UTF8ToString(name), UTF8ToString(argsJson)); });
EM_JS(void, orvex_js_invalidate, (int window), { Module.orvexHost.invalidate(window); });

namespace web {
namespace {
constexpr int kMaxSide = 16384;
int Side(int v) {
    return std::clamp(v, 0, kMaxSide);
}
} // namespace

WebWindow::WebWindow(int id, int width, int height)
    : id_(id), width_(Side(width)), height_(Side(height)), pixels_(width_, height_) {}

void WebWindow::Destroy() {
    // Period 0 is the stop signal, so each running timer is cancelled on the page before the list
    // is forgotten.
    for (uint32_t timer : timers_)
        orvex_js_timer(id_, int(timer), 0);
    timers_.clear();
    exists_ = false;
    invalid_ = false;
}

void WebWindow::Resize(int width, int height) {
    width = Side(width);
    height = Side(height);
    // An unchanged size keeps the painted pixels, since replacing the bitmap would discard them.
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    pixels_ = gfx::Bitmap(width_, height_);
    InvalidateWindow();
}

bool WebWindow::TakeInvalid() {
    const bool was = invalid_;
    invalid_ = false;
    return was;
}

const std::vector<uint8_t>& WebWindow::CanvasPixels() {
    // The buffer is reused, so a returned reference shows new contents after the next call. At the
    // largest size, 16384 x 16384 x 4 is 1073741824 bytes, which still fits a 32-bit size_t.
    rgba_.resize(size_t(width_) * size_t(height_) * 4);
    uint8_t* out = rgba_.data();
    for (int y = 0; y < height_; ++y) {
        const gfx::Color* row = pixels_.Row(y);
        for (int x = 0; x < width_; ++x) {
            *out++ = gfx::RedOf(row[x]);
            *out++ = gfx::GreenOf(row[x]);
            *out++ = gfx::BlueOf(row[x]);
            *out++ = 255;
        }
    }
    return rgba_;
}

void WebWindow::InvalidateWindow() {
    // Further requests are dropped until TakeInvalid runs, so several changes before a paint cost
    // one page call.
    if (!exists_ || invalid_)
        return;
    invalid_ = true;
    orvex_js_invalidate(id_);
}

uint32_t WebWindow::StartTimer(uint32_t id, uint32_t periodMs) {
    if (!exists_ || id == 0)
        return 0;
    if (std::find(timers_.begin(), timers_.end(), id) == timers_.end())
        timers_.push_back(id);
    // A period of 0 is raised to 1, because 0 would stop the timer. A known id is sent again with
    // its new period but listed once.
    orvex_js_timer(id_, int(id), int(std::max<uint32_t>(periodMs, 1)));
    return id;
}

void WebWindow::StopTimer(uint32_t id) {
    std::erase(timers_, id);
    orvex_js_timer(id_, int(id), 0);
}

void WebWindow::MessageBox(const std::string& text) {
    orvex_js_message(id_, text.c_str());
}

void WebWindow::OnEvent(DISPID /*id*/, const std::string& name,
                        const std::vector<framework::Variant>& args) {
    // Builds one array in argument order, such as [true,"a",null]; no arguments give [].
    std::string json = "[";
    for (size_t i = 0; i < args.size(); ++i)
        json += (i ? "," : "") + ToJson(args[i]);
    json += "]";
    orvex_js_event(id_, name.c_str(), json.c_str());
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x80) {
            // Text is Latin-1: each byte is its own code point.
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string ToJson(const framework::Variant& value) {
    using framework::VarType;
    switch (value.Type()) {
    case VarType::Empty:
        return "null";
    case VarType::Bool:
        return value.GetBool() ? "true" : "false";
    case VarType::Text:
        return JsonString(value.GetText());
    case VarType::Color:
        return std::to_string(value.GetColor());
    case VarType::Float:
    case VarType::Double: {
        const double d =
            value.Type() == VarType::Float ? double(value.GetFloat()) : value.GetDouble();
        // JSON has no form for NaN or infinity, so both become null.
        return std::isfinite(d) ? value.ToString() : "null";
    }
    default:
        return value.ToString();
    }
}

} // namespace web
