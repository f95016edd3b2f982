#include "hosts/orvex-host/WindowHost.h"

#include "hosts/orvex-host/ControlSource.h"
#include "hosts/orvex-host/HeardStep.h"
#include "hosts/orvex-host/PracticeAids.h"
#include "hosts/orvex-host/PracticeOptions.h"
#include "hosts/orvex-host/SoundFolder.h"
#include "hosts/orvex-host/SoundNotesFile.h"
#include "hosts/orvex-host/StatusArea.h"
#include "hosts/orvex-host/TempoBpm.h"
#include "hosts/orvex-host/VideoDriverCheck.h"
#include "hosts/orvex-host/WindowLayout.h"
#include "hosts/orvex-host/WindowPresenter.h"
#include "hosts/orvex-host/WindowTimers.h"
#include "hosts/orvex-host/WrittenCycle.h"
#include "platform/audio/OutputDevice.h"
#include "platform/com/ObjectCreation.h"
#include "platform/framework/ControlSite.h"
#include "platform/framework/PropertyPage.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include "control/interface/OrvexHostView.h"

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
constexpr int kPageFontHeight = 18;

// While a count-in runs the window looks this often whether it has started the tabla.
constexpr int kCountInPollMs = 2;
constexpr double kBpmStep = 1.0;
constexpr double kBpmBigStep = 5.0;
// The ramp R starts when the command line gave none: +5 % every 4 cycles.
constexpr TempoRamp kDefaultRamp{5.0, 4, kFastestTempo};
constexpr const char* kUsage =
    "usage: orvex-host play SOUND [options]\n"
    "  --print-status   one line of the status on standard output at each beat heard\n"
    "  --or-demo        without a SOUND, the installed demo library's teentaal\n";

// The control's window is the top of the SDL window, as wide as it, above the status area.
class WindowSite : public framework::ControlSite {
public:
    WindowSite(SDL_Window* window, int cycleWidth, int cycleHeight)
        : window_(window), cycleWidth_(cycleWidth), cycleHeight_(cycleHeight) {}

    bool HasWindow() const override { return true; }
    gfx::Rect GetClientRect() const override { return Layout().cycle; }
    WindowLayout Layout() const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return LayOutWindow(w, h, cycleWidth_, cycleHeight_, writtenHeight_);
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

    // The written cycle's rows, between the control's strip and the status area.
    void SetWrittenHeight(int height) { writtenHeight_ = height; }
    int WrittenHeight() const { return writtenHeight_; }
    bool TakeInvalid() {
        const bool was = invalid_;
        invalid_ = false;
        return was;
    }

private:
    SDL_Window* window_;
    int cycleWidth_;
    int cycleHeight_;
    WindowTimers timers_;
    bool invalid_ = true;
    int writtenHeight_ = 0;
};

// What the window hears of the control's beats.
class BeatListener : public framework::EventSink {
public:
    void OnEvent(DISPID id, const std::string&,
                 const std::vector<framework::Variant>& args) override {
        if (id != IOrvexHostView::kDispidBeatEvent || args.size() != 3)
            return;
        matra = args[0].GetShort();
        cycle = args[1].GetLong();
        heard = true;
    }
    int matra = 0;
    long cycle = 0;
    bool heard = false; // a beat came since the window last looked
};

// What the window shows of the tempo: what the step being heard plays at. A new tempo is shown
// from the beat it is first heard on.
struct ShownTempo {
    float speed = 1.0f;
    std::optional<double> ramp;
};

class PracticeWindow {
public:
    PracticeWindow(PracticeOptions options, bool talaGiven, bool printStatus, std::string note,
                   std::ostream& out, std::ostream& err)
        : options_(std::move(options)), talaGiven_(talaGiven), printStatus_(printStatus),
          note_(std::move(note)), out_(out), err_(err), sound_(options_.sound),
          speed_(options_.speed), key_(options_.keyCents.value_or(0)), shown_{speed_, {}} {}

    int Run();

private:
    bool Start();
    bool Load(const std::string& sound, bool inPhase);
    void HandleKey(const SDL_KeyboardEvent& key);
    void TogglePlay();
    void SetSpeed(float speed, bool say = true);
    void ApplyTempo(const PracticeAids::TempoChange& change);
    void ToggleRamp();
    void SetKey(int cents);
    void FollowBeat();
    void FollowRamp();
    void ShowTempoFromNextBeat();
    bool HasBeatMap();
    PracticeStatus Status();
    bool WaitEvent(SDL_Event& event, int mostMs);
    void Paint();
    void ShowPropertyPage();
    double Phase();
    void Say(const std::string& line) { out_ << line << std::endl; }

    PracticeOptions options_;
    bool talaGiven_; // --tala holds for every sound; else each sound's name says
    bool printStatus_;
    std::string note_; // said in the status area, under the rest
    std::ostream& out_;
    std::ostream& err_;
    std::string sound_;
    float speed_;
    int key_;
    bool playing_ = false;
    bool running_ = true;
    bool usageError_ = false; // what the options ask cannot be done with this sound

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowSite> site_;
    com::ComPtr<framework::IControlObject> control_;
    com::ComPtr<framework::IControlObject> droneControl_; // the tanpura's
    std::unique_ptr<ControlSource> source_;
    BeatListener beats_;
    std::unique_ptr<gfx::Bitmap> pixels_;
    std::unique_ptr<WindowPresenter> presenter_;
    std::vector<std::string> shownStatus_; // what the status area of pixels_ holds
    gfx::Rect shownStatusArea_;
    gfx::Rect shownWrittenArea_; // and where its written cycle is, at which matra
    int shownWrittenMatra_ = -1;

    // Riyaz: the tempo the ramp started from and the cycle it has set the tempo for.
    double startTempo_ = 100.0;
    long rampedFor_ = 0;
    long rampFrom_ = 0; // the cycle the ramp's first sam began, 0 when it ran from Play
    // Has a value from Start on whenever a ramp was given; FollowBeat dereferences it on that
    // ground.
    std::optional<double> rampTempo_;
    // A new tempo has been set, but its sam has not been heard yet.
    bool announceRamp_ = false;

    PracticeAids aids_{options_};
    std::vector<WrittenRow> written_; // the cycle written out, for a sound of a known tala
    ShownTempo shown_;
    std::optional<ShownTempo> pending_; // shown once the next beat is heard
};

bool PracticeWindow::Load(const std::string& sound, bool inPhase) {
    using framework::Variant;
    framework::IControlObject& control = *control_.Get();
    options_.sound = sound;
    if (!talaGiven_) {
        options_.tala = nullptr;
        std::string error;
        ResolvePracticeOptions(options_, error);
        options_.notices.clear();
    }
    // Each sound has its own Sa; the key moved stays as it is.
    options_.recordedSa = ReadSoundNotes(sound).sa;
    // The cycle's settings clear the start point, as a change of them should; setting them
    // again for a load is no change, and the load must see the start point chosen.
    IOrvexHostView* record = HostViewOf(control);
    const float start = record ? record->StartPoint() : 0.0f;
    ApplyCycle(control, options_);
    if (record)
        record->SetStartPoint(start);
    // A load sets propSpeedCurrent back to propSpeed: both carry the tempo chosen.
    control.PutProperty("propSpeed", Variant::Float(speed_));
    const auto loaded = control.CallMethod(
        "SetURL", {Variant::Text(sound), Variant::Bool(true), Variant::Bool(inPhase)});
    if (!loaded.Ok() || loaded.value.GetShort() != 0)
        return false;
    sound_ = sound;
    aids_.Loaded(record, options_.tala);
    written_.clear();
    shownWrittenMatra_ = -1;
    if (record != nullptr && options_.tala != nullptr &&
        options_.tala->beats == record->CycleBeats())
        written_ = WriteCycle(*options_.tala, record->Tables(), record->CyclesPerPass());
    // The load starts its steps at the tempo chosen.
    shown_ = {speed_, rampTempo_};
    pending_.reset();
    if (!HasBeatMap()) {
        Say(sound + " has no beat map: it plays at its own tempo; " +
            BeatmapCommand(sound, CycleBeats(options_)) + " drafts one");
        if (options_.ramp)
            Say("ramp: tempo fixed: no beat map");
    }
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
    ApplySection(control, options_, err_);
    if (options_.start) {
        if (IOrvexHostView* record = HostViewOf(control))
            record->SetStartPoint(*options_.start);
    }
    startTempo_ = TempoOfSpeed(speed_);
    if (options_.ramp)
        rampTempo_ = startTempo_;
    if (!Load(sound_, false))
        return false;
    if (options_.bpm) {
        const IOrvexHostView* record = HostViewOf(control);
        if (record == nullptr || !record->Tables().bVariable) {
            Say("tempo fixed: no beat map");
        } else if (const auto speed = SpeedOfBpm(RecordedBpm(*record), *options_.bpm)) {
            // Loaded again at the factor, so that its first step is as long as every other.
            speed_ = *speed;
            startTempo_ = TempoOfSpeed(speed_);
            if (options_.ramp)
                rampTempo_ = startTempo_;
            if (!Load(sound_, false))
                return false;
        } else {
            err_ << "orvex-host play: --bpm " << BpmText(*options_.bpm)
                 << " lies outside the speed factors 0.25 to 4 of this recording\n";
            usageError_ = true;
            return false;
        }
    }
    // Space starts it: the student settles before the tabla does.
    return true;
}

double PracticeWindow::Phase() {
    IOrvexHostView* record = HostViewOf(*control_.Get());
    if (record == nullptr)
        return 0.0;
    double c = record->ShownPassPosition() * std::max<double>(record->CyclesPerPass(), 1);
    if (!std::isfinite(c) || c < 0.0)
        return 0.0;
    return c - std::floor(c);
}

void PracticeWindow::TogglePlay() {
    if (!playing_ && aids_.StartCountIn()) {
        playing_ = true; // the count-in's end starts the tabla
        aids_.Playing(true);
        Say("count-in");
        return;
    }
    control_->CallMethod(playing_ ? "Stop" : "Play", {});
    playing_ = !playing_;
    aids_.Playing(playing_);
    Say(playing_ ? "playing" : "stopped");
}

bool PracticeWindow::HasBeatMap() {
    const IOrvexHostView* record = HostViewOf(*control_.Get());
    return record == nullptr || record->Tables().bVariable != 0;
}

// A tempo set now is first heard with the next step; stopped, nothing is heard until Play
// starts a step at it.
void PracticeWindow::ShowTempoFromNextBeat() {
    if (playing_)
        pending_ = ShownTempo{speed_, rampTempo_};
    else
        shown_ = {speed_, rampTempo_};
}

void PracticeWindow::SetSpeed(float speed, bool say) {
    using framework::Variant;
    if (!HasBeatMap()) {
        Say("tempo fixed: no beat map");
        return;
    }
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
    // The new factor takes effect at the next slice step; propSpeed keeps it across loads.
    control_->PutProperty("propSpeedCurrent", Variant::Float(speed_));
    control_->PutProperty("propSpeed", Variant::Float(speed_));
    ShowTempoFromNextBeat();
    if (say)
        Say("speed " + SpeedText(speed_));
}

void PracticeWindow::ApplyTempo(const PracticeAids::TempoChange& change) {
    if (change.speed)
        SetSpeed(*change.speed, false);
    Say(change.line);
}

// R: the ramp of the command line (or +5 % every 4 cycles) from the tempo now, or off.
void PracticeWindow::ToggleRamp() {
    if (rampTempo_) {
        rampTempo_.reset();
        announceRamp_ = false;
        ShowTempoFromNextBeat();
        Say("ramp off");
        return;
    }
    if (!options_.ramp)
        options_.ramp = kDefaultRamp;
    startTempo_ = TempoOfSpeed(speed_);
    rampTempo_ = startTempo_;
    // Counted from the cycle now heard: its next sam is the ramp's first.
    rampedFor_ = beats_.cycle + 1;
    rampFrom_ = beats_.cycle + 1;
    ShowTempoFromNextBeat();
    Say("ramp on");
}

void PracticeWindow::SetKey(int cents) {
    const auto put = control_->PutProperty("nTransposeCents", framework::Variant::Long(cents));
    if (!put.Ok()) {
        Say("key: this control cannot change the key");
        return;
    }
    key_ = int(control_->GetProperty("nTransposeCents").value.GetLong());
    Say("key " + CentsText(key_));
    if (options_.recordedSa)
        Say(SaText(*options_.recordedSa, key_));
    aids_.KeyChanged(options_.recordedSa, key_);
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
        const IOrvexHostView* record = HostViewOf(control);
        const double start = record ? double(record->StartPoint()) : 0.0;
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
    case SDLK_LEFTBRACKET:
        ApplyTempo(aids_.StepBpm(speed_, shift ? -kBpmBigStep : -kBpmStep));
        break;
    case SDLK_RIGHTBRACKET:
        ApplyTempo(aids_.StepBpm(speed_, shift ? kBpmBigStep : kBpmStep));
        break;
    case SDLK_t:
        ApplyTempo(aids_.Tap(double(SDL_GetTicks64()) / 1000.0));
        break;
    case SDLK_c:
        Say(aids_.ToggleClick());
        break;
    case SDLK_r:
        ToggleRamp();
        break;
    case SDLK_d:
        Say(aids_.ToggleTanpura(sound_, options_.recordedSa, key_, playing_));
        break;
    case SDLK_l:
        Say(aids_.ToggleSection(control, beats_.matra));
        break;
    default:
        return;
    }
    site_->InvalidateWindow();
}

void PracticeWindow::FollowBeat() {
    if (!beats_.heard)
        return;
    beats_.heard = false;
    site_->InvalidateWindow();
    if (pending_) {
        shown_ = *pending_;
        pending_.reset();
    }
    if (options_.ramp && rampTempo_ && HasBeatMap())
        FollowRamp();
    // What the status area is about to show for this beat.
    if (printStatus_)
        Say(StatusReport(Status()) + aids_.StatusFields(options_.recordedSa, key_));
}

// Riyaz: in the last beat of a cycle the next cycle's tempo is set, so that the control starts
// it with the next step, at sam; it is told when sam is heard.
void PracticeWindow::FollowRamp() {
    if (beats_.matra == 1 && announceRamp_) {
        announceRamp_ = false;
        char text[32];
        std::snprintf(text, sizeof text, "ramp %.0f %%", *rampTempo_);
        Say(text);
    }
    const IOrvexHostView* record = HostViewOf(*control_.Get());
    const int beats = record ? record->CycleBeats() : 0;
    if (beats <= 0 || beats_.matra != beats || rampedFor_ > beats_.cycle)
        return;
    rampedFor_ = beats_.cycle + 1;
    const double next = options_.ramp->TempoOfCycle(int(beats_.cycle + 1 - rampFrom_), startTempo_);
    if (next == *rampTempo_)
        return;
    rampTempo_ = next;
    speed_ = SpeedOfTempo(next);
    control_->PutProperty("propSpeedCurrent", framework::Variant::Float(speed_));
    control_->PutProperty("propSpeed", framework::Variant::Float(speed_));
    ShowTempoFromNextBeat();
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
        shownWrittenMatra_ = -1;
    }
    gfx::Surface target(*pixels_);
    const WindowLayout layout =
        LayOutWindow(screen->w, screen->h, options_.width, options_.height, site_->WrittenHeight());
    control_->Paint(target, layout.cycle);
    // The written cycle and the status change a few times a cycle; the strip at every repaint.
    if (layout.written != shownWrittenArea_ || beats_.matra != shownWrittenMatra_) {
        DrawWrittenCycle(target, layout.written, written_, beats_.matra);
        shownWrittenArea_ = layout.written;
        shownWrittenMatra_ = beats_.matra;
    }
    std::vector<std::string> lines = StatusLines(Status());
    if (!note_.empty())
        lines.push_back(note_);
    if (lines != shownStatus_ || layout.status != shownStatusArea_) {
        DrawStatus(target, layout.status, lines);
        shownStatus_ = std::move(lines);
        shownStatusArea_ = layout.status;
    }
    presenter_->Present(*pixels_);
}

PracticeStatus PracticeWindow::Status() {
    PracticeStatus status;
    status.sound = std::filesystem::path(sound_).filename().string();
    status.tala = options_.tala;
    status.speed = shown_.speed;
    status.keyCents = key_;
    status.aids = aids_.StatusAids(options_.recordedSa, key_);
    status.rampTempo = shown_.ramp;
    status.playing = playing_;
    status.matra = beats_.matra;
    status.cycle = beats_.cycle;
    status.volume = control_->CallMethod("GetVolume", {}).value.GetShort();
    if (const IOrvexHostView* record = HostViewOf(*control_.Get())) {
        status.beats = record->CycleBeats();
        status.loops = record->CyclesPerPass();
        status.recordedBpm = RecordedBpm(*record);
        const beatmaps::SliceTablesView tables = record->Tables();
        const TempoHeard tempo = TempoInForce(tables, shown_.speed);
        status.beatMap = !tempo.ownTempo;
        status.speed = tempo.speed;
        if (tempo.ownTempo)
            status.rampTempo.reset(); // a ramp cannot move it
        if (tempo.cap)
            status.capTempo = TempoOfSpeed(*tempo.cap);
        status.heardBeat =
            RecordingBeatHeard(tables, status.beats, status.loops, status.matra, status.cycle);
    }
    return status;
}

// Sleeps until an event comes or the next timer is due (or `mostMs`, when not negative), then runs
// the timers that are due (a tick may start or stop timers, and a stopped one does not run). True
// when an event came.
bool PracticeWindow::WaitEvent(SDL_Event& event, int mostMs) {
    WindowTimers& timers = site_->Timers();
    int wait = timers.MsUntilNext(WindowTimers::Clock::now());
    if (mostMs >= 0 && (wait < 0 || wait > mostMs))
        wait = mostMs;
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
        const gfx::Size size = TextAreaSize(lines, kPageFontHeight);
        SDL_Window* window = SDL_CreateWindow(page->GetTitle().c_str(), SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, size.width, size.height, 0);
        if (window == nullptr)
            return;
        gfx::Bitmap pixels(size.width, size.height);
        gfx::Surface surface(pixels);
        DrawStatus(surface, {0, 0, size.width, size.height}, lines);
        WindowPresenter shown(window);
        shown.Present(pixels);
        const Uint32 id = SDL_GetWindowID(window);
        SDL_Event event;
        bool open = true;
        while (open && running_) {
            if (!WaitEvent(event, -1))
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
    // Without a display SDL would fall back to drawing nowhere, or print its own complaints.
    if (!DisplayNamed()) {
        err_ << "orvex-host play: " << NoDisplay(sound_) << "\n";
        return kFailed;
    }
    PreferSoftwarePresentation();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        err_ << "orvex-host play: no display: " << SDL_GetError() << "; try orvex-host render "
             << sound_ << "\n";
        return kFailed;
    }
    if (!VideoDriverShowsWindows()) {
        err_ << "orvex-host play: " << NoDisplay(sound_) << "\n";
        SDL_Quit();
        return kFailed;
    }
    // Hidden until the sound is there: a window that cannot sound is never shown.
    // Room for the cycle written out: a row a vibhag of the tala the sound names.
    const int written =
        options_.tala != nullptr
            ? WrittenCycleHeight(WriteCycle(*options_.tala, beatmaps::SliceTables{}, 1))
            : 0;
    window_ =
        SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, options_.width,
                         options_.height + written + kStatusLines * kStatusLineHeight,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        err_ << "orvex-host play: " << SDL_GetError() << "\n";
        SDL_Quit();
        return kFailed;
    }
    int status = 0;
    {
        audio::SelectOutput(audio::OutputKind::Default);
        site_ = std::make_unique<WindowSite>(window_, options_.width, options_.height);
        site_->SetWrittenHeight(written);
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
                if (!usageError_)
                    err_ << "orvex-host play: " << sound_ << " could not be loaded\n";
                status = usageError_ ? kUsageError : kFailed;
            }
        }
        if (status == 0) {
            // The tanpura's own control, beside the tabla's.
            droneControl_ = source_->CreateControl(error);
            if (droneControl_) {
                droneControl_->SetSite(site_.get());
                droneControl_->InitNew();
                aids_.SetDroneControl(droneControl_.Get());
                if (const std::string said = aids_.StartTanpura(sound_, options_.recordedSa, key_);
                    !said.empty())
                    err_ << "orvex-host play: tanpura: " << said << "\n";
            }
            SDL_ShowWindow(window_);
            SDL_SetWindowTitle(window_, ("Orvex - " + sound_).c_str());
        }
        while (status == 0 && running_) {
            SDL_Event event;
            // While a count-in runs the window looks often whether it has started the tabla.
            bool got = WaitEvent(event, aids_.CountingIn() ? kCountInPollMs : -1);
            if (aids_.TakeCountInDone()) {
                // The count-in's end has started the sound; Play starts what goes with it.
                control_->CallMethod("Play", {});
                site_->InvalidateWindow();
            }
            for (; got; got = running_ && SDL_PollEvent(&event)) {
                switch (event.type) {
                case SDL_QUIT:
                    running_ = false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (event.button.button == SDL_BUTTON_LEFT &&
                        event.button.y < site_->GetClientRect().bottom) {
                        control_->LeftButtonDown(0, {event.button.x, event.button.y});
                        if (const IOrvexHostView* record = HostViewOf(*control_.Get())) {
                            char text[48];
                            std::snprintf(text, sizeof text, "start %.2f",
                                          double(record->StartPoint()));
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
        aids_.SetDroneControl(nullptr);
        droneControl_.Reset();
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
    bool printStatus = false;
    bool orDemo = false;
    for (size_t i = 0; i < args.size() && error.empty(); ++i) {
        if (args[i] == "--help") {
            out << kUsage << kPracticeOptionsUsage;
            return 0;
        }
        if (args[i] == "--print-status" || args[i] == "--or-demo") {
            (args[i] == "--print-status" ? printStatus : orDemo) = true;
            continue;
        }
        const OptionResult taken = TakePracticeOption(args, i, options, error);
        if (taken != OptionResult::NotMine)
            continue;
        if (options.sound.empty() && args[i].rfind("--", 0) != 0)
            options.sound = args[i];
        else
            error = "unexpected argument " + args[i];
    }
    std::string note;
    if (error.empty() && options.sound.empty() && orDemo) {
        // Opened from a menu without a file: the demo, and the window says it is the demo.
        options.sound = DemoLibraryFile("teentaal.wav");
        if (options.sound.empty()) {
            err << "orvex-host play: no SOUND given, and the demo library is not installed\n";
            return kFailed;
        }
        note = "no sound was given: this is the demo library's teentaal";
        out << "no sound given: playing the demo library's teentaal, " << options.sound
            << std::endl;
    }
    if (error.empty() && options.sound.empty())
        error = "no SOUND given";
    if (error.empty())
        ResolvePracticeOptions(options, error);
    for (const std::string& notice : options.notices)
        err << "orvex-host play: " << notice << "\n";
    options.notices.clear();
    if (!error.empty()) {
        err << "orvex-host play: " << error << "\n" << kUsage << kPracticeOptionsUsage;
        return kUsageError;
    }
    const bool talaGiven = std::find(args.begin(), args.end(), "--tala") != args.end();
    PracticeWindow window(std::move(options), talaGiven, printStatus, std::move(note), out, err);
    return window.Run();
}

} // namespace host
