#include "hosts/orvex-host/RenderCommand.h"

#include "beatmaps/MapEntries.h"
#include "control/interface/OrvexHostView.h"
#include "hosts/orvex-host/InputFiles.h"
#include "hosts/orvex-host/PracticeOptions.h"
#include "hosts/orvex-host/ScratchSounds.h"
#include "hosts/orvex-host/StepClick.h"
#include "hosts/orvex-host/TanpuraDrone.h"
#include "hosts/orvex-host/TempoBpm.h"
#include "hosts/orvex-host/VirtualAudio.h"
#include "hosts/orvex-host/VirtualTimers.h"
#include "hosts/orvex-host/VirtualWindow.h"
#include "platform/audio/bass.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/Surface.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace host {

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;
constexpr double kDefaultSeconds = 30.0;
// Six hours of 16-bit stereo stay inside what a WAV file can hold.
constexpr double kMaxSeconds = 6 * 3600.0;
// Virtual time moves on in steps this short, so that the host sees every play step (the
// shortest plays for tens of milliseconds) before it ends, as a ramp needs.
constexpr uint64_t kChunkMs = 2;
// Without a ramp nothing is set within a step, and the steps are counted whether or not each
// was seen: virtual time moves on in steps of the repaint period, which cost the mixing far
// less. The sound is the same frame for frame, since the engine acts at exact frames.
constexpr uint64_t kPlainChunkMs = 40;
// A render that has run this long shows its progress, refreshed at the second interval.
constexpr auto kProgressAfter = std::chrono::seconds(1);
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

constexpr const char* kUsage =
    "usage: orvex-host render SOUND [--seconds S] [--out FILE.wav] [--png FILE.png] [options]\n"
    "  --seconds S      seconds of sound to render (default 30)\n"
    "  --out FILE.wav   where the sound goes (16-bit stereo)\n"
    "  --png FILE.png   the cycle as drawn at the end\n";

struct RenderOptions {
    PracticeOptions practice;
    double seconds = kDefaultSeconds;
    std::string wav;
    std::string png;
};

// False when the arguments will not do; what is wrong and the usage are then printed on `err`.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::ostream& err) {
    std::string error;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionResult taken = TakePracticeOption(args, i, options.practice, error);
        if (taken == OptionResult::Taken)
            continue;
        if (taken == OptionResult::Bad)
            break;
        if (arg == "--seconds" || arg == "--out" || arg == "--png") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                break;
            }
            const std::string& value = args[++i];
            if (arg == "--out") {
                options.wav = value;
            } else if (arg == "--png") {
                options.png = value;
            } else {
                char* end = nullptr;
                options.seconds = std::strtod(value.c_str(), &end);
                if (*end != '\0' || !(options.seconds > 0.0 && options.seconds <= kMaxSeconds)) {
                    error = "--seconds takes a duration above 0, up to 21600";
                    break;
                }
            }
        } else if (options.practice.sound.empty() && arg.rfind("--", 0) != 0) {
            options.practice.sound = arg;
        } else {
            error = "unexpected argument " + arg;
            break;
        }
    }
    if (error.empty() && options.practice.sound.empty())
        error = "no SOUND given";
    if (error.empty())
        ResolvePracticeOptions(options.practice, error);
    for (const std::string& notice : options.practice.notices)
        err << "orvex-host render: " << notice << "\n";
    if (error.empty())
        return true;
    err << "orvex-host render: " << error << "\n" << kUsage << kPracticeOptionsUsage;
    return false;
}

// Where the cycles begin among the play steps: at step 0 and, with several cycles in one pass,
// at each step whose grid position is a whole number of cycles.
std::vector<bool> CycleStarts(const IOrvexHostView& control) {
    const beatmaps::SliceTablesView tables = control.Tables();
    const int steps = std::max<int>(tables.nGridSteps, 1);
    std::vector<bool> starts(size_t(steps), false);
    starts[0] = true;
    const double loops = std::max<double>(control.CyclesPerPass(), 1);
    for (int q = 1; q < steps && q < beatmaps::kMapEntries; ++q) {
        const double cycles = double(tables.SliceGrid[size_t(q)]) * loops;
        starts[size_t(q)] = std::abs(cycles - std::round(cycles)) < 1e-4;
    }
    return starts;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

class Session {
public:
    Session(const RenderOptions& options, std::ostream& out, std::ostream& err, bool terminal,
            const std::string& fallbackModule)
        : options_(options), out_(out), err_(err), terminal_(terminal),
          source_(fallbackModule, std::cerr),
          window_(
              timers_, [this] { return nowMs_; },
              [this](const std::string& text) { err_ << "orvex-host render: " << text << "\n"; },
              options.practice.width, options.practice.height) {}

    int Run();

private:
    bool CreateControl();
    bool Load();
    std::string LoadDrone();
    bool OutputsSpareInputs();
    void Play();
    void AdvanceTo(uint64_t ms);
    void FollowSteps();
    void ShowProgress(bool done);
    void PrintSummary(double tookSeconds);

    const RenderOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    bool terminal_;
    ControlSource source_;
    VirtualAudio audio_;
    VirtualTimers timers_;
    uint64_t nowMs_ = 0;
    VirtualWindow window_;
    com::ComPtr<framework::IControlObject> control_;
    IOrvexHostView* view_ = nullptr; // the control's, valid while it is held
    ScratchSounds scratch_;
    StepClick click_{scratch_};
    // The drone's own control, as the window's host owns a second one; only with --tanpura.
    com::ComPtr<framework::IControlObject> droneControl_;
    std::optional<TanpuraDrone> drone_;

    std::vector<bool> cycleStarts_;
    int lastStep_ = -1;
    uint64_t steps_ = 0;
    int cycle_ = 0;    // cycles begun since the first, which is 0
    int rampedTo_ = 0; // the cycle whose tempo has been set
    double startTempo_ = 100.0;
    double tempo_ = 100.0; // as the ramp last set it
    bool announce_ = false;
    bool usageError_ = false; // what the options ask cannot be done with this sound
    float startSpeed_ = 1.0f;

    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
    bool progressShown_ = false;
};

// The tabla's control, from the module as any host makes it.
bool Session::CreateControl() {
    std::string error;
    control_ = source_.CreateControl(error);
    if (control_ && (view_ = HostViewOf(*control_.Get())) == nullptr)
        error = std::string(kControlProgId) + " shows no record to render with";
    if (error.empty())
        return true;
    err_ << "orvex-host render: " << error << "\n";
    return false;
}

int Session::Run() {
    if (!CreateControl())
        return kFailed;
    framework::IControlObject& control = *control_.Get();
    window_.Create();
    control.SetSite(&window_);
    control.InitNew();
    control.WindowCreated();
    int status = 0;
    if (!control.CallMethod("initBass", {}).value.GetBool()) {
        err_ << "orvex-host render: the offline output could not be opened\n";
        status = kFailed;
    } else if (!Load()) {
        status = usageError_ ? kUsageError : kFailed;
    } else if (!OutputsSpareInputs()) {
        status = kFailed;
    } else {
        std::string error;
        const uint64_t endMs = uint64_t(std::llround(options_.seconds * 1000.0));
        const uint64_t expectedMs = endMs > nowMs_ ? endMs - nowMs_ : 0;
        if (!options_.wav.empty() && !audio_.Record(options_.wav, error, expectedMs)) {
            err_ << "orvex-host render: " << error << "\n";
            status = kFailed;
        }
    }
    if (status == 0) {
        Play();
        const uint64_t endMs = uint64_t(std::llround(options_.seconds * 1000.0));
        // A recording that can no longer be written fails now, not hours later.
        while (nowMs_ < endMs && !audio_.RecordingFailed()) {
            // A count-in hands over to the tabla at a step of its own: it keeps the fine steps.
            const uint64_t chunkMs =
                options_.practice.ramp || click_.CountingIn() ? kChunkMs : kPlainChunkMs;
            AdvanceTo(std::min(endMs, nowMs_ + chunkMs));
            if (click_.CountingIn()) {
                if (!click_.CountInDone())
                    continue;
                // The count-in's end has started the sound; Play starts what goes with it.
                click_.EndCountIn();
                control.CallMethod("Play", {});
            }
            FollowSteps();
            ShowProgress(false);
        }
        ShowProgress(true);
        std::string error;
        if (!audio_.StopRecording(error)) {
            err_ << "orvex-host render: " << error << "\n";
            status = kFailed;
        }
    }
    if (status == 0) {
        if (!options_.png.empty()) {
            // The cycle as the window would show it now, marker and all.
            window_.InvalidateWindow();
            gfx::Surface target(window_.Pixels());
            control.Paint(target, window_.GetClientRect());
            if (!gfx::WritePng(window_.Pixels(), options_.png)) {
                err_ << "orvex-host render: cannot write " << options_.png << "\n";
                status = kFailed;
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began_;
        PrintSummary(took.count());
    }
    control.WindowDestroying();
    window_.Destroy();
    control.CallMethod("freeBass", {});
    return status;
}

// SetURL's result: 0 once the sound is loaded.
bool LoadSound(framework::IControlObject& control, const std::string& sound) {
    using framework::Variant;
    const framework::InvokeResult loaded = control.CallMethod(
        "SetURL", {Variant::Text(sound), Variant::Bool(true), Variant::Bool(false)});
    return loaded.Ok() && loaded.value.GetShort() == 0;
}

bool Session::Load() {
    const PracticeOptions& practice = options_.practice;
    framework::IControlObject& control = *control_.Get();
    ApplyCycle(control, practice);
    ApplyKeyAndJoins(control, practice, err_);
    ApplySection(control, practice, err_);
    // The marker is drawn while the repaint timer runs.
    control.PutProperty("bTalaTimer", framework::Variant::Bool(true));
    control.PutProperty("propSpeed", framework::Variant::Float(practice.speed));
    // The field a click on the cycle sets, set after the puts above, which clear it.
    if (practice.start)
        view_->SetStartPoint(*practice.start);
    if (!LoadSound(control, practice.sound))
        return false;
    if (practice.bpm && !view_->Tables().bVariable) {
        out_ << "tempo fixed: no beat map\n";
    } else if (practice.bpm) {
        const auto speed = SpeedOfBpm(RecordedBpm(*view_), *practice.bpm);
        if (!speed) {
            err_ << "orvex-host render: --bpm " << BpmText(*practice.bpm) << " lies outside "
                 << "the speed factors 0.25 to 4 of this recording ("
                 << BpmText(RecordedBpm(*view_)) << " bpm)\n";
            usageError_ = true;
            return false;
        }
        // Loaded again at the factor, so that its first step is as long as every other.
        control.PutProperty("propSpeed", framework::Variant::Float(*speed));
        if (!LoadSound(control, practice.sound))
            return false;
    }
    cycleStarts_ = CycleStarts(*view_);
    if (!practice.tanpura.empty()) {
        // The drone is an aid: the tabla plays on without it.
        const std::string error = LoadDrone();
        if (!error.empty())
            err_ << "orvex-host render: tanpura: " << error << "\n";
    }
    if (practice.click && !click_.Attach(*view_, practice.tala))
        err_ << "orvex-host render: click: the sound has no beat map to click with\n";
    startSpeed_ = view_->SpeedFactor();
    startTempo_ = TempoOfSpeed(startSpeed_);
    tempo_ = startTempo_;
    return true;
}

// The drone's own control, made after the tabla's load as the window's host makes it; empty, or
// what went wrong.
std::string Session::LoadDrone() {
    const PracticeOptions& practice = options_.practice;
    std::string error;
    droneControl_ = source_.CreateControl(error);
    if (!droneControl_)
        return error;
    droneControl_->SetSite(&window_);
    droneControl_->InitNew();
    drone_.emplace(*droneControl_.Get());
    return drone_->Load(practice.tanpura, practice.sound, practice.recordedSa,
                        practice.keyCents.value_or(0), VolumeOfLevel(practice.tanpuraDb));
}

// An output onto a file the render reads would replace the recording with the render.
bool Session::OutputsSpareInputs() {
    std::vector<std::string> inputs = view_->FilesRead();
    // The drone's recording is read the whole render long too.
    if (const IOrvexHostView* drone = droneControl_ ? HostViewOf(*droneControl_.Get()) : nullptr) {
        const std::vector<std::string> files = drone->FilesRead();
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    for (const std::string* output : {&options_.wav, &options_.png}) {
        if (output->empty())
            continue;
        const std::string input = InputAt(*output, inputs);
        if (!input.empty()) {
            err_ << "orvex-host render: " << *output << " is " << input
                 << ", which the render reads; nothing was written\n";
            return false;
        }
    }
    if (!options_.wav.empty() && !options_.png.empty() &&
        !InputAt(options_.png, {options_.wav}).empty()) {
        err_ << "orvex-host render: --out and --png name the same file " << options_.wav
             << "; nothing was written\n";
        return false;
    }
    return true;
}

void Session::Play() {
    const PracticeOptions& practice = options_.practice;
    if (drone_)
        drone_->Play();
    if (practice.countIn) {
        const int matras = *practice.countIn > 0 ? *practice.countIn : view_->CycleBeats();
        if (click_.StartCountIn(*view_, practice.tala, matras))
            return; // the tabla starts where the count-in ends
        err_ << "orvex-host render: count-in: the tempo is not known\n";
    }
    control_->CallMethod("Play", {});
    FollowSteps();
}

void Session::AdvanceTo(uint64_t ms) {
    // Timer ticks come at their due times, each after the sound up to it has been mixed.
    while (auto tick = timers_.PopDue(ms)) {
        audio_.Advance(nowMs_, tick->dueMs);
        nowMs_ = tick->dueMs;
        control_->TimerTicked(tick->id);
    }
    audio_.Advance(nowMs_, ms);
    nowMs_ = ms;
}

// Counts the steps and cycles heard, and in the last step of a cycle sets the tempo of the next:
// that step's end is already set, so the new factor starts exactly at sam.
void Session::FollowSteps() {
    const int steps = int(cycleStarts_.size());
    const int step = view_->SoundingStep();
    if (step == lastStep_ || step >= steps)
        return;
    if (lastStep_ < 0) {
        steps_ = 1;
    } else {
        for (int q = lastStep_ + 1;; ++q) {
            const int s = q % steps;
            ++steps_;
            if (cycleStarts_[size_t(s)]) {
                ++cycle_;
                if (announce_) {
                    out_ << "ramp " << Fixed(tempo_, 0) << " % at "
                         << Fixed(double(nowMs_) / 1000.0, 3) << " s\n";
                    announce_ = false;
                }
            }
            if (s == step)
                break;
        }
    }
    lastStep_ = step;

    const bool lastOfCycle = cycleStarts_[size_t((step + 1) % steps)];
    if (!options_.practice.ramp || !view_->Tables().bVariable || !lastOfCycle || rampedTo_ > cycle_)
        return;
    rampedTo_ = cycle_ + 1;
    const double next = options_.practice.ramp->TempoOfCycle(cycle_ + 1, startTempo_);
    if (next == tempo_)
        return;
    tempo_ = next;
    // Through the properties, as any host would; propSpeed too, so that a reload keeps the
    // tempo reached.
    const framework::Variant speed = framework::Variant::Float(SpeedOfTempo(next));
    control_->PutProperty("propSpeedCurrent", speed);
    control_->PutProperty("propSpeed", speed);
    announce_ = true; // at sam, when it is heard
}

void Session::ShowProgress(bool done) {
    if (!terminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done) {
        if (progressShown_)
            err_ << "\r\033[K" << std::flush;
        return;
    }
    if (now - began_ < kProgressAfter || now - shown_ < kProgressEvery)
        return;
    shown_ = now;
    progressShown_ = true;
    err_ << "\rrendering " << Fixed(double(nowMs_) / 1000.0, 1) << " of "
         << Fixed(options_.seconds, 1) << " s" << std::flush;
}

void Session::PrintSummary(double tookSeconds) {
    const PracticeOptions& practice = options_.practice;
    out_ << "sound " << practice.sound << "\n";
    if (practice.tala != nullptr && CycleBeats(practice) == practice.tala->beats)
        out_ << "tala " << practice.tala->name << " " << practice.tala->beats << " beats "
             << VibhagText(*practice.tala) << "\n";
    else
        out_ << "beats " << view_->CycleBeats() << "\n";
    out_ << "steps " << steps_ << "\n";

    // The recording's own tempo: the beats of one pass over the pass's length.
    const double passSeconds =
        BASS_ChannelBytes2Seconds(view_->SoundChannel(), QWORD(view_->Tables().nLoopBytes));
    const double beats =
        double(view_->CycleBeats()) * double(std::max<short>(view_->CyclesPerPass(), 1));
    const double recordedBpm = passSeconds > 0.0 ? beats * 60.0 / passSeconds : 0.0;
    const float endSpeed = view_->SpeedFactor();
    const double endTempo = TempoOfSpeed(endSpeed);
    if (endSpeed != startSpeed_) {
        out_ << "speed " << SpeedText(startSpeed_) << " to " << SpeedText(endSpeed) << "\n";
        out_ << "tempo " << Fixed(startTempo_, 0) << " % to " << Fixed(endTempo, 0) << " % ("
             << Fixed(recordedBpm * startTempo_ / 100.0, 1) << " to "
             << Fixed(recordedBpm * endTempo / 100.0, 1) << " bpm)\n";
    } else {
        out_ << "speed " << SpeedText(endSpeed) << "\n";
        out_ << "tempo " << Fixed(endTempo, 0) << " % (" << Fixed(recordedBpm * endTempo / 100.0, 1)
             << " bpm)\n";
    }
    out_ << "audio " << Fixed(double(nowMs_) / 1000.0, 3) << " s\n";
    out_ << "took " << Fixed(tookSeconds, 2) << " s\n";
    if (!options_.wav.empty())
        out_ << "wav " << options_.wav << "\n";
    if (!options_.png.empty())
        out_ << "png " << options_.png << "\n";
}

} // namespace

int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool terminal, const std::string& fallbackModule) {
    RenderOptions options;
    if (!ParseRenderOptions(args, options, err))
        return kUsageError;
    Session session(options, out, err, terminal, fallbackModule);
    return session.Run();
}

} // namespace host
