#include "hosts/orvex-host/WindowHost.h"

#include "hosts/orvex-host/ControlSource.h"
#include "platform/audio/OutputDevice.h"
#include "platform/com/ObjectCreation.h"
#include "platform/framework/ControlSite.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace host {

namespace {

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 60;
constexpr float kSpeedStep = 0.05f;
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;

// A window timer fires on SDL's timer thread; it only posts the identifier, so that the tick
// itself is handled on the host's thread between other events.
Uint32 PostTick(Uint32 interval, void* param) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = int(reinterpret_cast<uintptr_t>(param));
    SDL_PushEvent(&event);
    return interval;
}

class WindowSite : public framework::ControlSite {
public:
    explicit WindowSite(SDL_Window* window) : window_(window) {}
    ~WindowSite() override {
        for (const auto& [id, timer] : timers_)
            SDL_RemoveTimer(timer);
    }

    bool HasWindow() const override { return true; }
    gfx::Rect GetClientRect() const override {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {0, 0, w, h};
    }
    void InvalidateWindow() override { invalid_ = true; }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        if (id == 0)
            return 0;
        StopTimer(id);
        const SDL_TimerID timer =
            SDL_AddTimer(periodMs, PostTick, reinterpret_cast<void*>(uintptr_t(id)));
        if (timer == 0)
            return 0;
        timers_[id] = timer;
        return id;
    }
    void StopTimer(uint32_t id) override {
        if (auto it = timers_.find(id); it != timers_.end()) {
            SDL_RemoveTimer(it->second);
            timers_.erase(it);
        }
    }
    void MessageBox(const std::string& text) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Orvex", text.c_str(), window_);
    }

    bool TakeInvalid() {
        const bool was = invalid_;
        invalid_ = false;
        return was;
    }

private:
    SDL_Window* window_;
    std::map<uint32_t, SDL_TimerID> timers_;
    bool invalid_ = true;
};

// The control paints into a bitmap of the window's size, which goes to the screen whole.
void Present(SDL_Window* window, framework::IControlObject& control,
             std::unique_ptr<gfx::Bitmap>& pixels) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (screen == nullptr)
        return;
    if (!pixels || pixels->Width() != screen->w || pixels->Height() != screen->h)
        pixels = std::make_unique<gfx::Bitmap>(screen->w, screen->h);
    gfx::Surface target(*pixels);
    control.Paint(target, {0, 0, screen->w, screen->h});

    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels->Row(0), pixels->Width(), pixels->Height(), 32,
        pixels->Width() * int(sizeof(gfx::Color)), SDL_PIXELFORMAT_RGB888);
    if (frame != nullptr) {
        SDL_BlitSurface(frame, nullptr, screen, nullptr);
        SDL_FreeSurface(frame);
    }
    SDL_UpdateWindowSurface(window);
}

bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x)
        return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || w < 16 || h < 8 || w > 8192 || h > 2048)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

} // namespace

int RunWindow(const std::vector<std::string>& args, std::ostream& err) {
    std::string sound;
    float speed = 1.0f;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--speed" && i + 1 < args.size()) {
            char* end = nullptr;
            speed = std::strtof(args[++i].c_str(), &end);
            if (*end != '\0' || !(speed >= kMinSpeed && speed <= kMaxSpeed)) {
                err << "orvex-host window: --speed takes a factor from 0.25 to 4\n";
                return 2;
            }
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], width, height)) {
                err << "orvex-host window: --size takes WIDTHxHEIGHT from 16x8 to 8192x2048, "
                       "e.g. 480x60\n";
                return 2;
            }
        } else if (sound.empty() && args[i].rfind("--", 0) != 0) {
            sound = args[i];
        } else {
            err << "orvex-host window: unexpected argument " << args[i] << "\n";
            return 2;
        }
    }
    if (sound.empty()) {
        err << "usage: orvex-host window SOUND [--speed F] [--size WxH]\n";
        return 2;
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        err << "orvex-host window: no display: " << SDL_GetError() << "\n";
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        err << "orvex-host window: " << SDL_GetError() << "\n";
        SDL_Quit();
        return 1;
    }

    int status = 0;
    {
        audio::SelectOutput(audio::OutputKind::Default);
        using framework::Variant;
        WindowSite site(window);
        ControlSource source(ModuleBesideProgram(), err);
        std::string error;
        auto created = source.CreateControl(error);
        if (!created) {
            err << "orvex-host window: " << error << "\n";
            SDL_DestroyWindow(window);
            SDL_Quit();
            return 1;
        }
        framework::IControlObject& control = *created.Get();
        control.SetSite(&site);
        control.InitNew();
        control.WindowCreated();
        if (!control.CallMethod("initBass", {}).value.GetBool()) {
            err << "orvex-host window: no sound output could be opened\n";
            status = 1;
        } else {
            control.PutProperty("bTalaCount", Variant::Bool(true));
            control.PutProperty("bTalaTimer", Variant::Bool(true));
            control.PutProperty("propSpeed", Variant::Float(speed));
            const auto loaded = control.CallMethod(
                "SetURL", {Variant::Text(sound), Variant::Bool(true), Variant::Bool(false)});
            if (loaded.value.GetShort() != 0)
                status = 1;
            control.CallMethod("Play", {});
        }

        std::unique_ptr<gfx::Bitmap> pixels;
        bool playing = status == 0;
        bool running = status == 0;
        while (running) {
            SDL_Event event;
            if (!SDL_WaitEvent(&event))
                break;
            do {
                switch (event.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_USEREVENT:
                    control.TimerTicked(uint32_t(event.user.code));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (event.button.button == SDL_BUTTON_LEFT)
                        control.LeftButtonDown(0, {event.button.x, event.button.y});
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        site.InvalidateWindow();
                    break;
                case SDL_KEYDOWN:
                    switch (event.key.keysym.sym) {
                    case SDLK_ESCAPE:
                        running = false;
                        break;
                    case SDLK_SPACE:
                        control.CallMethod(playing ? "Stop" : "Play", {});
                        playing = !playing;
                        break;
                    case SDLK_PLUS:
                    case SDLK_EQUALS:
                    case SDLK_KP_PLUS:
                    case SDLK_MINUS:
                    case SDLK_KP_MINUS: {
                        const bool up = event.key.keysym.sym != SDLK_MINUS &&
                                        event.key.keysym.sym != SDLK_KP_MINUS;
                        // The new factor takes effect at the next slice step.
                        const float now = control.GetProperty("propSpeedCurrent").value.GetFloat();
                        const float next =
                            std::clamp(now + (up ? kSpeedStep : -kSpeedStep), kMinSpeed, kMaxSpeed);
                        control.PutProperty("propSpeedCurrent", Variant::Float(next));
                        control.PutProperty("propSpeed", Variant::Float(next));
                        break;
                    }
                    default:
                        break;
                    }
                    break;
                default:
                    break;
                }
            } while (running && SDL_PollEvent(&event));
            if (site.TakeInvalid())
                Present(window, control, pixels);
        }
        control.WindowDestroying();
        control.CallMethod("freeBass", {});
        created.Reset();
        com::CoFreeUnusedLibraries();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

} // namespace host
