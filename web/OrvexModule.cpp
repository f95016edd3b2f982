// The module the page's worklet loads: the controls of one page, the engine that mixes them and
// the entry points web/worklet.js calls. Every entry point runs on the worklet's thread, which
// is also the mixing thread (see platform/audio/web/WorkletOutput.h), one call at a time.
//
// Values cross as JSON text out of the module; into it, arguments are pushed one by one
// (orvex_arg_*) before the call that takes them.

#include "beatmaps/CompanionLoad.h"
#include "control/OrvexCtrl.h"
#include "platform/audio/SoundSharing.h"
#include "platform/audio/web/BrowserSounds.h"
#include "platform/audio/web/SampleRegions.h"
#include "platform/audio/web/Worklet.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/web/CanvasGlyphs.h"
#include "playback/CompanionFileOpener.h"
#include "web/WebWindow.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = audio::web::kWorkletBlockFrames;

struct Hosted {
    std::unique_ptr<web::WebWindow> window;
    std::unique_ptr<COrvexCtrl> control;
};

std::map<int, Hosted>& Controls() {
    static auto* controls = new std::map<int, Hosted>;
    return *controls;
}
int gNextId = 1;
std::vector<framework::Variant> gArgs;
std::string gResult;

// The output's ring of two blocks, set aside once: the worklet copies its quanta out of it.
float gRingLeft[2 * kBlock];
float gRingRight[2 * kBlock];
// A render's block of planes, the same way.
float gBlockLeft[kBlock];
float gBlockRight[kBlock];

COrvexCtrl* Find(int id) {
    auto found = Controls().find(id);
    return found == Controls().end() ? nullptr : found->second.control.get();
}

const char* Result(const framework::InvokeResult& r) {
    gResult = r.Ok() ? "{\"ok\":true,\"value\":" + web::ToJson(r.value) + "}"
                     : "{\"ok\":false,\"error\":" + web::JsonString(r.message) + "}";
    gArgs.clear();
    return gResult.c_str();
}

const char* NoControl() {
    gArgs.clear();
    gResult = "{\"ok\":false,\"error\":\"no such control\"}";
    return gResult.c_str();
}

} // namespace

EM_JS(void, orvex_js_face, (const char* face, int weight, int height),
      { Module.orvexHost.face(UTF8ToString(face), weight, height); });

extern "C" {

EMSCRIPTEN_KEEPALIVE void orvex_init(int contextRate) {
    audio::web::SetWorkletContextRate(uint32_t(contextRate));
    gfx::web::SetFaceRequest(&orvex_js_face);
}

EMSCRIPTEN_KEEPALIVE void orvex_arg_bool(int value) {
    gArgs.push_back(framework::Variant::Bool(value != 0));
}
EMSCRIPTEN_KEEPALIVE void orvex_arg_number(double value) {
    gArgs.push_back(framework::Variant::Double(value));
}
EMSCRIPTEN_KEEPALIVE void orvex_arg_text(const char* value) {
    gArgs.push_back(framework::Variant::Text(value ? value : ""));
}

// A control with the property bag `bag` ("name\nvalue\n" pairs; empty: a new control), its
// window created at width x height. Returns its id.
EMSCRIPTEN_KEEPALIVE int orvex_create(const char* bag, int width, int height) {
    const int id = gNextId++;
    Hosted hosted;
    hosted.window = std::make_unique<web::WebWindow>(id, width, height);
    hosted.control = std::make_unique<COrvexCtrl>();
    COrvexCtrl& control = *hosted.control;
    control.SetSite(hosted.window.get());
    control.ConnectSink(hosted.window.get());
    framework::PropertyBag properties;
    std::istringstream lines(bag ? bag : "");
    std::string name, value;
    while (std::getline(lines, name) && std::getline(lines, value))
        properties.Set(name, value);
    if (properties.Entries().empty())
        control.InitNew();
    else
        control.Load(properties);
    web::WebWindow& window = *hosted.window;
    Controls().emplace(id, std::move(hosted));
    window.Create();
    control.WindowCreated();
    // The first paint, as a window's first expose gives it.
    window.InvalidateWindow();
    return id;
}

EMSCRIPTEN_KEEPALIVE void orvex_destroy(int id) {
    auto found = Controls().find(id);
    if (found == Controls().end())
        return;
    if (found->second.window->HasWindow()) {
        found->second.control->WindowDestroying();
        found->second.window->Destroy();
    }
    Controls().erase(found);
}

EMSCRIPTEN_KEEPALIVE const char* orvex_get(int id, const char* name) {
    COrvexCtrl* control = Find(id);
    return control ? Result(control->GetProperty(std::string(name))) : NoControl();
}

// Puts the one argument pushed before.
EMSCRIPTEN_KEEPALIVE const char* orvex_put(int id, const char* name) {
    COrvexCtrl* control = Find(id);
    if (!control)
        return NoControl();
    const framework::Variant value = gArgs.empty() ? framework::Variant() : gArgs.front();
    return Result(control->PutProperty(std::string(name), value));
}

EMSCRIPTEN_KEEPALIVE const char* orvex_call(int id, const char* name) {
    COrvexCtrl* control = Find(id);
    if (!control)
        return NoControl();
    const std::vector<framework::Variant> args = std::move(gArgs);
    gArgs.clear();
    return Result(control->CallMethod(std::string(name), args));
}

// Every property of the control as one JSON object, for the element's mirror.
EMSCRIPTEN_KEEPALIVE const char* orvex_state(int id) {
    COrvexCtrl* control = Find(id);
    if (!control)
        return NoControl();
    gResult = "{";
    bool first = true;
    for (const framework::DispatchEntry& entry : COrvexCtrl::DispatchTable().Entries()) {
        if (entry.kind != framework::DispatchEntry::Kind::Property)
            continue;
        const framework::InvokeResult r = control->GetProperty(entry.id);
        gResult += (first ? "" : ",") + web::JsonString(entry.name) + ":" + web::ToJson(r.value);
        first = false;
    }
    gResult += "}";
    return gResult.c_str();
}

// The names of the interface, for the element to define its properties and methods by:
// {"properties":{name:type},"methods":{name:[result, arg types...]}}.
EMSCRIPTEN_KEEPALIVE const char* orvex_interface() {
    std::string properties, methods;
    for (const framework::DispatchEntry& entry : COrvexCtrl::DispatchTable().Entries()) {
        if (entry.kind == framework::DispatchEntry::Kind::Property) {
            properties += (properties.empty() ? "" : ",") + web::JsonString(entry.name) + ":" +
                          web::JsonString(framework::VarTypeName(entry.type));
        } else {
            std::string types = web::JsonString(framework::VarTypeName(entry.type));
            for (framework::VarType t : entry.params)
                types += "," + web::JsonString(framework::VarTypeName(t));
            methods +=
                (methods.empty() ? "" : ",") + web::JsonString(entry.name) + ":[" + types + "]";
        }
    }
    gResult = "{\"properties\":{" + properties + "},\"methods\":{" + methods + "}}";
    return gResult.c_str();
}

EMSCRIPTEN_KEEPALIVE void orvex_tick(int id, int timer) {
    if (COrvexCtrl* control = Find(id))
        control->TimerTicked(uint32_t(timer));
}

EMSCRIPTEN_KEEPALIVE void orvex_click(int id, int x, int y) {
    if (COrvexCtrl* control = Find(id))
        control->LeftButtonDown(0, gfx::Point{x, y});
}

EMSCRIPTEN_KEEPALIVE void orvex_resize(int id, int width, int height) {
    auto found = Controls().find(id);
    if (found != Controls().end())
        found->second.window->Resize(width, height);
}

// Asks for one paint of the window, whatever it holds: a page shows a control once it is loaded.
EMSCRIPTEN_KEEPALIVE void orvex_invalidate(int id) {
    auto found = Controls().find(id);
    if (found != Controls().end())
        found->second.window->InvalidateWindow();
}

// Paints the window when it was invalidated; returns its RGBA pixels, or null when nothing
// needed painting.
EMSCRIPTEN_KEEPALIVE const uint8_t* orvex_paint(int id) {
    auto found = Controls().find(id);
    if (found == Controls().end() || !found->second.window->TakeInvalid())
        return nullptr;
    web::WebWindow& window = *found->second.window;
    gfx::Surface target(window.Pixels());
    found->second.control->Paint(target, window.GetClientRect());
    return window.CanvasPixels().data();
}

EMSCRIPTEN_KEEPALIVE int orvex_width(int id) {
    auto found = Controls().find(id);
    return found == Controls().end() ? 0 : found->second.window->Pixels().Width();
}
EMSCRIPTEN_KEEPALIVE int orvex_height(int id) {
    auto found = Controls().find(id);
    return found == Controls().end() ? 0 : found->second.window->Pixels().Height();
}

// The sound a load of `url` would stream (the one an xp3 file names, or url itself), as the
// loader finds it for a control that loaded nothing yet.
EMSCRIPTEN_KEEPALIVE const char* orvex_streamed_sound(const char* url) {
    // The cycle's shape does not enter which sound is streamed.
    gResult = beatmaps::LoadSound(url ? url : "", 1, 16, beatmaps::NothingLoaded(),
                                  playback::OpenCompanionFile)
                  .readings.altSoundFilename;
    return gResult.c_str();
}

EMSCRIPTEN_KEEPALIVE int16_t* orvex_sound_buffer(const char* path, int channels, int rate,
                                                 double frames) {
    if (path == nullptr || channels <= 0 || rate <= 0 || !(frames >= 0))
        return nullptr;
    return audio::web::PrepareBrowserSound(path, uint32_t(channels), uint32_t(rate),
                                           size_t(frames));
}

EMSCRIPTEN_KEEPALIVE int orvex_reads_sound(const char* path) {
    return path != nullptr && audio::web::ReadsSoundItself(path) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int orvex_has_sound(const char* path) {
    return path != nullptr && audio::web::HasBrowserSound(path) ? 1 : 0;
}

// The sounds' regions of the module's memory for the page's render (SampleRegions.h), as
// [count, then base, bytes, serial for each], valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint32_t* orvex_sample_regions() {
    static std::vector<uint32_t> table;
    const auto& regions = audio::web::SampleRegions();
    table.assign(1, uint32_t(regions.size()));
    for (const audio::web::SampleRegion& r : regions)
        table.insert(table.end(), {uint32_t(r.base), uint32_t(r.bytes), r.serial});
    return table.data();
}

// Where the allocator's memory ends (its break): nothing of the module lies past it, so the
// page's render copies the memory up to there.
EMSCRIPTEN_KEEPALIVE uint32_t orvex_heap_end() {
    return uint32_t(reinterpret_cast<uintptr_t>(sbrk(0)));
}

// The engine's counts of the sounds it holds and of the loads that shared one, as JSON.
EMSCRIPTEN_KEEPALIVE const char* orvex_sound_statistics() {
    const audio::SoundStatistics s = audio::GetSoundStatistics();
    gResult = "{\"liveSounds\":" + std::to_string(s.liveSounds) +
              ",\"sharedLoads\":" + std::to_string(s.sharedLoads) + "}";
    return gResult.c_str();
}

// Worklet thread: no allocation, no I/O, no waiting. The next block of the output into block
// `block` (0 or 1) of the ring; 0 when no device is started (the block then holds silence).
// `nowMs` is the worklet's clock as its process() call began.
EMSCRIPTEN_KEEPALIVE int orvex_mix_ahead(int block, double nowMs) {
    const size_t at = block == 1 ? kBlock : 0;
    return audio::web::RenderWorkletBlock(gRingLeft + at, gRingRight + at, kBlock, nowMs) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE float* orvex_ring_left() {
    return gRingLeft;
}
EMSCRIPTEN_KEEPALIVE float* orvex_ring_right() {
    return gRingRight;
}

// Worklet thread: no allocation, no I/O, no waiting. For a render: `frames` (at most a block)
// mixed into the block's planes, handed out at once.
EMSCRIPTEN_KEEPALIVE int orvex_render_block(int frames, double nowMs) {
    const size_t n = frames < 0 ? 0 : size_t(frames) > kBlock ? kBlock : size_t(frames);
    return audio::web::RenderWorkletBlock(gBlockLeft, gBlockRight, n, nowMs) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE float* orvex_block_left() {
    return gBlockLeft;
}
EMSCRIPTEN_KEEPALIVE float* orvex_block_right() {
    return gBlockRight;
}

// For a render of one element: every other control's sound is paused, in this copy of the
// module only (the render runs on a snapshot of the page's module).
EMSCRIPTEN_KEEPALIVE void orvex_solo(int id) {
    for (auto& [other, hosted] : Controls())
        if (other != id && hosted.control->m_channel != 0)
            BASS_ChannelPause(hosted.control->m_channel);
}

// Where the shared setting (TaalType) is kept in the module's file system: the page fills it
// from the browser's storage before the first control and keeps it there after every change.
EMSCRIPTEN_KEEPALIVE const char* orvex_setting_path() {
    gResult = COrvexCtrl::SettingFilePath();
    return gResult.c_str();
}

EMSCRIPTEN_KEEPALIVE void orvex_deliver_face(const char* face, int weight, int height,
                                             int cellHeight, int ascent, const int32_t* metrics,
                                             const uint8_t* coverage) {
    gfx::web::DeliverFace(face ? face : "", weight, height, cellHeight, ascent, metrics, coverage);
    for (auto& [id, hosted] : Controls())
        hosted.window->InvalidateWindow();
}

} // extern "C"
