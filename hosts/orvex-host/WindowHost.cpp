#include "hosts/orvex-host/WindowHost.h"

#include "hosts/orvex-host/ControlSource.h"
#include "hosts/orvex-host/PracticeOptions.h"
#include "hosts/orvex-host/SoundFolder.h"
#include "hosts/orvex-host/StatusArea.h"
#include "hosts/orvex-host/WindowPresenter.h"
#include "hosts/orvex-host/WindowTimers.h"
#include "platform/audio/OutputDevice.h"
#include "platform/com/ObjectCreation.h"
#include "platform/framework/ControlSite.h"
#include "platform/framework/PropertyPage.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include "control/OrvexCtrl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace host {

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;
constexpr float kSpeedStep = 0.05f;
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;
constexpr int kSemitoneCents = 100;
constexpr int kFineCents = 10;
constexpr short kVolumeStep = 16;
constexpr short kMaxVolume = 256;
constexpr int kStatusLines = 4;
constexpr int kStatusLineHeight = 30;
constexpr int kMinCycleHeight = 16;
constexpr int kPageWidth = 360;
constexpr int kPageLineHeight = 22;

constexpr const char* kUsage = "usage: orvex-host play SOUND [options]\n";

// The control's window is the top of the SDL window, as wide as it, above the status area.
class WindowSite : public framework::ControlSite {
public:
    explicit WindowSite(SDL_Window* window) : window_(window) {}

    bool HasWindow() const override { return true; }
    gfx::Rect GetClientRect() const override {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {0, 0, w, std::max(h - StatusHeight(), kMinCycleHeight)};
    }
    void InvalidateWindow() override { invalid_ = true; }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        if (id == 0)
            return 0;
        timers_.Start(id, periodMs, WindowTimers::Clock::now());
        return id;
    }
    void StopTimer(uint32_t id) override { timers_.Stop(id); }
    WindowTimers& Timers() { return timers_; }
    void MessageBox(const std::string& text) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Orvex", text.c_str(), window_);
    }

    static int StatusHeight() { return kStatusLines * kStatusLineHeight; }
    bool TakeInvalid() {
        const bool was = invalid_;
        invalid_ = false;
        return was;
    }

private:
    SDL_Window* window_;
    WindowTimers timers_;
    bool invalid_ = true;
};

// What the window hears of the control's beats.
class BeatListener : public framework::EventSink {
public:
    void OnEvent(DISPID id, const std::string&,
                 const std::vector<framework::Variant>& args) override {
        if (id != COrvexCtrl::kDispidBeatEvent || args.size() != 3)
            return;
        matra = args[0].GetShort();
        cycle = args[1].GetLong();
        heard = true;
    }
    int matra = 0;
    long cycle = 0;
    bool heard = false; // a beat came since the window last looked
};

class PracticeWindow {
public:
    PracticeWindow(PracticeOptions options, bool talaGiven, std::ostream& out, std::ostream& err)
        : options_(std::move(options)), talaGiven_(talaGiven), out_(out), err_(err),
          sound_(options_.sound), speed_(options_.speed), key_(options_.keyCents.value_or(0)) {}

    int Run();

private:
    bool Start();
    bool Load(const std::string& sound, bool inPhase);
    void HandleKey(const SDL_KeyboardEvent& key);
    void TogglePlay();
    void SetSpeed(float speed);
    void SetKey(int cents);
    void FollowBeat();
    bool WaitEvent(SDL_Event& event);
    void Paint();
    void ShowPropertyPage();
    double Phase();
    void Say(const std::string& line) { out_ << line << std::endl; }

    PracticeOptions options_;
    bool talaGiven_; // --tala holds for every sound; else each sound's name says
    std::ostream& out_;
    std::ostream& err_;
    std::string sound_;
    float speed_;
    int key_;
    bool playing_ = false;
    bool running_ = true;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowSite> site_;
    com::ComPtr<framework::IControlObject> control_;
    std::unique_ptr<ControlSource> source_;
    BeatListener beats_;
    std::unique_ptr<gfx::Bitmap> pixels_;
    std::unique_ptr<WindowPresenter> presenter_;
    std::vector<std::string> shownStatus_; // what the status area of pixels_ holds
    gfx::Rect shownStatusArea_;

    // Riyaz: the tempo the ramp started from and the cycle it has set the tempo for.
    double startTempo_ = 100.0;
    long rampedFor_ = 0;
    std::optional<double> rampTempo_;
    bool announceRamp_ = false;
};

bool PracticeWindow::Load(const std::string& sound, bool inPhase) {
    using framework::Variant;
    framework::IControlObject& control = *control_.Get();
    options_.sound = sound;
    if (!talaGiven_) {
        options_.tala = nullptr;
        std::string error;
        ResolvePracticeOptions(options_, error);
    }
    ApplyCycle(control, options_);
    // A load sets propSpeedCurrent back to propSpeed: both carry the tempo chosen.
    control.PutProperty("propSpeed", Variant::Float(speed_));
    const auto loaded = control.CallMethod(
        "SetURL", {Variant::Text(sound), Variant::Bool(true), Variant::Bool(inPhase)});
    if (!loaded.Ok() || loaded.value.GetShort() != 0)
        return false;
    sound_ = sound;
    if (playing_)
        control.CallMethod("Play", {});
    return true;
}

bool PracticeWindow::Start() {
    using framework::Variant;
    framework::IControlObject& control = *control_.Get();
    control.PutProperty("bTalaTimer", Variant::Bool(true));
    control.PutProperty("bTalaCount", Variant::Bool(options_.count));
    ApplyKeyAndJoins(control, options_, err_);
    if (options_.start) {
        if (COrvexCtrl* record = MutableRecordOf(control))
            record->StartFraction = *options_.start;
    }
    if (!Load(sound_, false))
        return false;
    startTempo_ = TempoOfSpeed(speed_);
    if (options_.ramp)
        rampTempo_ = startTempo_;
    // Space starts it: the student settles before the tabla does.
    return true;
}

double PracticeWindow::Phase() {
    COrvexCtrl* record = MutableRecordOf(*control_.Get());
    if (record == nullptr)
        return 0.0;
    beatmaps::OrderCursor cursor{record->DisplayOrderPos, record->LastDrawnPos};
    double c = record->HeardPassPosition(cursor) * std::max<double>(record->nLoops, 1);
    if (!std::isfinite(c) || c < 0.0)
        return 0.0;
    return c - std::floor(c);
}

void PracticeWindow::TogglePlay() {
    control_->CallMethod(playing_ ? "Stop" : "Play", {});
    playing_ = !playing_;
    Say(playing_ ? "playing" : "stopped");
}

void PracticeWindow::SetSpeed(float speed) {
    using framework::Variant;
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
    // The new factor takes effect at the next slice step; propSpeed keeps it across loads.
    control_->PutProperty("propSpeedCurrent", Variant::Float(speed_));
    control_->PutProperty("propSpeed", Variant::Float(speed_));
    Say("speed " + SpeedText(speed_));
}

void PracticeWindow::SetKey(int cents) {
    const auto put = control_->PutProperty("nTransposeCents", framework::Variant::Long(cents));
    if (!put.Ok()) {
        Say("key: this control cannot change the key");
        return;
    }
    key_ = int(control_->GetProperty("nTransposeCents").value.GetLong());
    Say("key " + CentsText(key_));
}

void PracticeWindow::HandleKey(const SDL_KeyboardEvent& key) {
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    framework::IControlObject& control = *control_.Get();
    switch (key.keysym.sym) {
    case SDLK_q:
    case SDLK_ESCAPE:
        running_ = false;
        break;
    case SDLK_SPACE:
        TogglePlay();
        break;
    case SDLK_UP:
        SetSpeed(speed_ - kSpeedStep);
        break;
    case SDLK_DOWN:
        SetSpeed(speed_ + kSpeedStep);
        break;
    case SDLK_RIGHT:
        SetKey(key_ + (shift ? kFineCents : kSemitoneCents));
        break;
    case SDLK_LEFT:
        SetKey(key_ - (shift ? kFineCents : kSemitoneCents));
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
        const COrvexCtrl* record = RecordOf(control);
        const double start = record ? double(record->StartFraction) : 0.0;
        if (Load(sound_, false)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", start);
            Say("sound " + sound_ + " at phase " + text);
        } else {
            Say("sound " + sound_ + " could not be loaded");
        }
        break;
    }
    case SDLK_n: {
        const std::string next = NextSoundInFolder(sound_);
        const double phase = Phase();
        if (Load(next, true)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", phase);
            Say("sound " + next + " at phase " + text);
        } else {
            Say("sound " + next + " could not be loaded");
        }
        break;
    }
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
    case SDLK_MINUS:
    case SDLK_KP_MINUS: {
        const bool up = key.keysym.sym != SDLK_MINUS && key.keysym.sym != SDLK_KP_MINUS;
        const short now = control.CallMethod("GetVolume", {}).value.GetShort();
        const short volume =
            short(std::clamp(now + (up ? kVolumeStep : -kVolumeStep), 0, int(kMaxVolume)));
        control.CallMethod("SetVolume", {framework::Variant::Short(volume)});
        Say("volume " + std::to_string(volume));
        break;
    }
    case SDLK_p:
        ShowPropertyPage();
        break;
    default:
        return;
    }
    site_->InvalidateWindow();
}

// Riyaz: in the last beat of a cycle the next cycle's tempo is set, so that the control starts
// it with the next step, at sam; it is told when sam is heard.
void PracticeWindow::FollowBeat() {
    if (!beats_.heard)
        return;
    beats_.heard = false;
    site_->InvalidateWindow();
    if (!options_.ramp)
        return;
    if (beats_.matra == 1 && announceRamp_) {
        announceRamp_ = false;
        char text[32];
        std::snprintf(text, sizeof text, "ramp %.0f %%", *rampTempo_);
        Say(text);
    }
    const COrvexCtrl* record = RecordOf(*control_.Get());
    const int beats = record ? record->nLoopCount : 0;
    if (beats <= 0 || beats_.matra != beats || rampedFor_ > beats_.cycle)
        return;
    rampedFor_ = beats_.cycle + 1;
    const double next = options_.ramp->TempoOfCycle(int(beats_.cycle + 1), startTempo_);
    if (next == *rampTempo_)
        return;
    rampTempo_ = next;
    speed_ = SpeedOfTempo(next);
    control_->PutProperty("propSpeedCurrent", framework::Variant::Float(speed_));
    control_->PutProperty("propSpeed", framework::Variant::Float(speed_));
    announceRamp_ = true;
}

void PracticeWindow::Paint() {
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr)
        return;
    if (!pixels_ || pixels_->Width() != screen->w || pixels_->Height() != screen->h) {
        pixels_ = std::make_unique<gfx::Bitmap>(screen->w, screen->h);
        shownStatus_.clear();
        shownStatusArea_ = {};
    }
    gfx::Surface target(*pixels_);
    const gfx::Rect cycle = site_->GetClientRect();
    control_->Paint(target, cycle);

    PracticeStatus status;
    status.sound = std::filesystem::path(sound_).filename().string();
    status.tala = options_.tala;
    status.speed = speed_;
    status.keyCents = key_;
    status.rampTempo = rampTempo_;
    status.playing = playing_;
    status.matra = beats_.matra;
    status.cycle = beats_.cycle;
    if (const COrvexCtrl* record = RecordOf(*control_.Get())) {
        status.beats = record->nLoopCount;
        status.loops = record->nLoops;
        const double passSeconds =
            BASS_ChannelBytes2Seconds(record->m_channel, QWORD(record->nLoopBytes));
        const double beats =
            double(record->nLoopCount) * double(std::max<short>(record->nLoops, 1));
        status.recordedBpm = passSeconds > 0.0 ? beats * 60.0 / passSeconds : 0.0;
    }
    // The status changes a few times a cycle; the strip above it at every repaint.
    std::vector<std::string> lines = StatusLines(status);
    const gfx::Rect statusArea{0, cycle.bottom, screen->w, screen->h};
    if (lines != shownStatus_ || statusArea != shownStatusArea_) {
        DrawStatus(target, statusArea, lines);
        shownStatus_ = std::move(lines);
        shownStatusArea_ = statusArea;
    }
    presenter_->Present(*pixels_);
}

// Sleeps until an event comes or the next timer is due, then runs the timers that are due (a
// tick may start or stop timers, and a stopped one does not run). True when an event came.
bool PracticeWindow::WaitEvent(SDL_Event& event) {
    WindowTimers& timers = site_->Timers();
    const int wait = timers.MsUntilNext(WindowTimers::Clock::now());
    const bool got =
        wait < 0 ? SDL_WaitEvent(&event) == 1 : SDL_WaitEventTimeout(&event, wait) == 1;
    for (const uint32_t id : timers.TakeDue(WindowTimers::Clock::now())) {
        if (!timers.Running(id))
            continue;
        control_->TimerTicked(id);
    }
    if (!got && wait < 0)
        running_ = false; // SDL's wait failed: no event will ever come
    return got;
}

// The control's property page, as a small window of its own that lists what the page holds;
// any key or closing it goes back to practising.
void PracticeWindow::ShowPropertyPage() {
    for (const com::CLSID& clsid : control_->GetPropertyPages()) {
        com::ComPtr<framework::IPropertyPage> page;
        if (com::FAILED(source_->CreateObject(clsid, framework::IID_IPropertyPage, page.PutVoid())))
            continue;
        std::vector<std::string> lines;
        for (const auto& item : page->GetDialog().items)
            if (item.visible && !item.text.empty())
                lines.push_back(item.text);
        Say("properties " + page->GetTitle());
        const int height = int(lines.size() + 1) * kPageLineHeight;
        SDL_Window* window = SDL_CreateWindow(page->GetTitle().c_str(), SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, kPageWidth, height, 0);
        if (window == nullptr)
            return;
        gfx::Bitmap pixels(kPageWidth, height);
        gfx::Surface surface(pixels);
        DrawStatus(surface, {0, 0, kPageWidth, height}, lines);
        WindowPresenter shown(window);
        shown.Present(pixels);
        const Uint32 id = SDL_GetWindowID(window);
        SDL_Event event;
        bool open = true;
        while (open && running_) {
            if (!WaitEvent(event))
                continue;
            if (event.type == SDL_QUIT) {
                running_ = false;
                open = false;
            } else if ((event.type == SDL_KEYDOWN && event.key.windowID == id) ||
                       (event.type == SDL_WINDOWEVENT && event.window.windowID == id &&
                        event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;
            } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == id) {
                shown.Invalidate();
                shown.Present(pixels);
            }
        }
        SDL_DestroyWindow(window);
        return;
    }
}

int PracticeWindow::Run() {
    PreferSoftwarePresentation();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        err_ << "orvex-host play: no display: " << SDL_GetError() << "; try orvex-host render "
             << sound_ << "\n";
        return kFailed;
    }
    // Hidden until the sound is there: a window that cannot sound is never shown.
    window_ = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               options_.width, options_.height + WindowSite::StatusHeight(),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        err_ << "orvex-host play: " << SDL_GetError() << "\n";
        SDL_Quit();
        return kFailed;
    }
    int status = 0;
    {
        audio::SelectOutput(audio::OutputKind::Default);
        site_ = std::make_unique<WindowSite>(window_);
        presenter_ = std::make_unique<WindowPresenter>(window_);
        source_ = std::make_unique<ControlSource>(ModuleBesideProgram(), err_);
        std::string error;
        control_ = source_->CreateControl(error);
        if (!control_) {
            err_ << "orvex-host play: " << error << "\n";
            status = kFailed;
        } else {
            framework::IControlObject& control = *control_.Get();
            control.SetSite(site_.get());
            control.ConnectSink(&beats_);
            control.InitNew();
            control.WindowCreated();
            if (!control.CallMethod("initBass", {}).value.GetBool()) {
                err_ << "orvex-host play: no sound output device could be opened; "
                        "orvex-host render "
                     << sound_ << " writes the practice to a WAV file instead\n";
                status = kFailed;
            } else if (!Start()) {
                err_ << "orvex-host play: " << sound_ << " could not be loaded\n";
                status = kFailed;
            }
        }
        if (status == 0) {
            SDL_ShowWindow(window_);
            SDL_SetWindowTitle(window_, ("Orvex - " + sound_).c_str());
        }
        while (status == 0 && running_) {
            SDL_Event event;
            for (bool got = WaitEvent(event); got; got = running_ && SDL_PollEvent(&event)) {
                switch (event.type) {
                case SDL_QUIT:
                    running_ = false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (event.button.button == SDL_BUTTON_LEFT &&
                        event.button.y < site_->GetClientRect().bottom) {
                        control_->LeftButtonDown(0, {event.button.x, event.button.y});
                        if (const COrvexCtrl* record = RecordOf(*control_.Get())) {
                            char text[48];
                            std::snprintf(text, sizeof text, "start %.2f",
                                          double(record->StartFraction));
                            Say(text);
                        }
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        presenter_->Invalidate();
                        site_->InvalidateWindow();
                    }
                    break;
                case SDL_KEYDOWN:
                    HandleKey(event.key);
                    break;
                default:
                    break;
                }
                FollowBeat();
            }
            FollowBeat(); // the ticks' beats
            if (site_->TakeInvalid())
                Paint();
        }
        if (control_) {
            control_->DisconnectSink(&beats_);
            control_->WindowDestroying();
            control_->CallMethod("freeBass", {});
            control_.Reset();
        }
        site_.reset();
        com::CoFreeUnusedLibraries();
    }
    SDL_DestroyWindow(window_);
    SDL_Quit();
    return status;
}

} // namespace

int RunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PracticeOptions options;
    std::string error;
    for (size_t i = 0; i < args.size() && error.empty(); ++i) {
        const OptionResult taken = TakePracticeOption(args, i, options, error);
        if (taken != OptionResult::NotMine)
            continue;
        if (options.sound.empty() && args[i].rfind("--", 0) != 0)
            options.sound = args[i];
        else
            error = "unexpected argument " + args[i];
    }
    if (error.empty() && options.sound.empty())
        error = "no SOUND given";
    if (error.empty())
        ResolvePracticeOptions(options, error);
    if (!error.empty()) {
        err << "orvex-host play: " << error << "\n" << kUsage << kPracticeOptionsUsage;
        return kUsageError;
    }
    const bool talaGiven = std::find(args.begin(), args.end(), "--tala") != args.end();
    PracticeWindow window(std::move(options), talaGiven, out, err);
    return window.Run();
}

} // namespace host
