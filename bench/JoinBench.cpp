// What joins cost. The mixer with 64 stereo channels, each jumping to another slice every
// 1/16 s from a mix-time sync: plain jumps, jumps with 5 ms crossfades, steps that outlast
// their slices by a quarter with an extended tail, and steps transposed by +300 cents. And the
// control's render of a sliced loop, transposed and not, each alone and both side by side.
// "core%" is the share of one core that real-time playback would take; "per_frame" the cost
// of one output frame; "ratio" the transposed render's cost over the untransposed one's.
#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/RecordingSite.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kSoundFrames = 10 * kRate;
constexpr QWORD kStepBytes = kRate / 16 * 4;
constexpr size_t kBlockFrames = 1024;
constexpr int kChannels = 64;
constexpr int64_t kLoopSeconds = 60;

enum Mode { kPlain, kFaded, kTailed, kTransposed };

// Decaying strokes, one every 1/16 s, so that tails have a decay to carry on.
struct Files {
    testsupport::TempDir dir;
    std::string strokes;
    std::string loop;
    Files() {
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        std::vector<int16_t> samples;
        for (int64_t f = 0; f < kSoundFrames; ++f) {
            const double t = double(f % (kRate / 16)) / kRate;
            const auto s = int16_t(12000 * std::exp(-t / 0.03) * std::sin(2 * M_PI * 330 * t));
            samples.push_back(s);
            samples.push_back(int16_t(-s));
        }
        strokes = dir.File("strokes.wav");
        testsupport::WriteWav(strokes, {kRate, 2}, samples);
        loop = dir.File("loop.wav");
        testsupport::WriteWav(loop, {kRate, 2}, testsupport::TimeCode(kLoopSeconds * kRate, 2));
        std::vector<uint32_t> times;
        for (int k = 0; k <= 128; ++k)
            times.push_back(uint32_t(k) * 120);
        testsupport::WriteFile(dir.File("loop.xpp"), testsupport::BeatMapFile(times));
    }
};

Files& Fixture() {
    static Files files;
    return files;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Mode gMode = kPlain;

// The control's sequencer, reduced: jump to another slice with the join of the mode, and set
// the sync at the step's end.
void NextStep(HSYNC sync, DWORD channel, DWORD, DWORD user) {
    const QWORD at = BASS_ChannelGetPosition(channel);
    const QWORD limit = QWORD(kSoundFrames) * 4 - 2 * kStepBytes;
    const QWORD to = (at + 7 * kStepBytes + QWORD(user) * 4) % limit / kStepBytes * kStepBytes;
    BASS_JOIN join{};
    QWORD end = to + kStepBytes;
    switch (gMode) {
    case kPlain:
        break;
    case kFaded:
        join.fade = 5;
        break;
    case kTailed:
        // The step lasts 1/16 s, its slice 0.8 of that: a speed factor of 1.25.
        join.tail = BASS_TAIL_EXTEND;
        join.tailpos = to + kStepBytes * 4 / 5 / 4 * 4;
        join.tailfade = 2;
        break;
    case kTransposed:
        join.freq = DWORD(kRate * std::exp2(300.0 / 1200));
        end = to + QWORD(double(kStepBytes) * std::exp2(300.0 / 1200)) / 4 * 4;
        break;
    }
    BASS_ChannelJump(channel, to, &join);
    BASS_ChannelRemoveSync(channel, sync);
    BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, end, &NextStep, user);
}

void BM_MixJoinedChannels(benchmark::State& state) {
    gMode = Mode(state.range(0));
    const char* names[] = {"plain jumps", "5 ms fades", "nSliceEnd 2 tails", "+300 cents"};
    state.SetLabel(names[gMode]);
    audio::SelectOutput(audio::OutputKind::Offline);
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
        state.SkipWithError("BASS_Init failed");
        return;
    }
    BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    for (int i = 0; i < kChannels; ++i) {
        const HSTREAM s =
            BASS_StreamCreateFile(FALSE, Fixture().strokes.c_str(), 0, 0, BASS_SAMPLE_LOOP);
        const QWORD start = QWORD(i) * kStepBytes;
        BASS_ChannelSetPosition(s, start);
        BASS_ChannelSetSync(s, BASS_SYNC_POS | BASS_SYNC_MIXTIME, start + kStepBytes, &NextStep,
                            DWORD(i));
        BASS_ChannelSetAttributes(s, -1, 200, -101);
        BASS_ChannelPlay(s, FALSE);
    }
    std::vector<int16_t> block(2 * kBlockFrames);
    double cpuSeconds = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        for (size_t done = 0; done < kRate; done += kBlockFrames)
            audio::RenderOutput(block.data(), std::min(kBlockFrames, kRate - done));
        cpuSeconds += ThreadCpuSeconds() - start;
        benchmark::DoNotOptimize(block.data());
    }
    // Each iteration is one second of output: its CPU time is the share of one core.
    state.counters["core%"] = 100.0 * cpuSeconds / double(state.iterations());
    BASS_Free();
}

// The control playing a 60 s loop of 128 slices at speed factor 1, transposed by `cents`, on
// the offline device; each render is one block of kRenderFrames output frames.
constexpr size_t kRenderFrames = 4096;

class TransposedRender {
public:
    explicit TransposedRender(LONG cents) : out_(2 * kRenderFrames) {
        audio::SelectOutput(audio::OutputKind::Offline);
        control_ = std::make_unique<COrvexCtrl>();
        control_->SetSite(&site_);
        if (control_->initBass() != framework::kVariantTrue) {
            control_.reset();
            return;
        }
        control_->nTransposeCents = cents;
        control_->propSpeed = 1.0f;
        control_->SetURL(Fixture().loop, framework::kVariantTrue, framework::kVariantFalse);
        control_->Play();
    }
    ~TransposedRender() {
        if (control_) {
            control_.reset();
            BASS_Free();
        }
    }
    TransposedRender(const TransposedRender&) = delete;
    TransposedRender& operator=(const TransposedRender&) = delete;

    bool Ready() const { return control_ != nullptr; }
    void Render() {
        audio::RenderOutput(out_.data(), kRenderFrames);
        benchmark::DoNotOptimize(out_.data());
    }

private:
    testsupport::RecordingSite site_;
    std::unique_ptr<COrvexCtrl> control_;
    std::vector<int16_t> out_;
};

void BM_RenderTransposed(benchmark::State& state) {
    const auto cents = LONG(state.range(0));
    state.SetLabel(std::to_string(cents) + " cents");
    TransposedRender render(cents);
    if (!render.Ready()) {
        state.SkipWithError("no offline device");
        return;
    }
    for (auto _ : state)
        render.Render();
    const double frames = double(state.iterations()) * double(kRenderFrames);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both renders side by side: each iteration plays the loop once through (all of its steps, from
// its start, after the same warm-up) untransposed and at +300 cents, and times each on the
// thread's CPU clock, so that a load on the machine weighs on both alike. "ratio" is the
// transposed render's time over the untransposed one's.
constexpr int kRatioCents = 300;
constexpr int kWarmUpRenders = 16;
constexpr int kTimedRenders = int(kLoopSeconds * kRate / kRenderFrames);

double TimedRenders(LONG cents) {
    TransposedRender render(cents);
    if (!render.Ready())
        return -1.0;
    for (int k = 0; k < kWarmUpRenders; ++k)
        render.Render();
    const double start = ThreadCpuSeconds();
    for (int k = 0; k < kTimedRenders; ++k)
        render.Render();
    return ThreadCpuSeconds() - start;
}

void BM_RenderTransposedRatio(benchmark::State& state) {
    state.SetLabel("0 and " + std::to_string(kRatioCents) + " cents");
    double plain = 0.0;
    double transposed = 0.0;
    bool plainFirst = true;
    for (auto _ : state) {
        // Each goes first every other time, so that neither always runs after the other.
        double p = 0.0;
        double t = 0.0;
        if (plainFirst) {
            p = TimedRenders(0);
            t = TimedRenders(kRatioCents);
        } else {
            t = TimedRenders(kRatioCents);
            p = TimedRenders(0);
        }
        plainFirst = !plainFirst;
        if (p < 0.0 || t < 0.0) {
            state.SkipWithError("no offline device");
            return;
        }
        plain += p;
        transposed += t;
    }
    const double frames = double(state.iterations()) * kTimedRenders * double(kRenderFrames);
    state.counters["plain_ns"] = 1e9 * plain / frames;
    state.counters["transposed_ns"] = 1e9 * transposed / frames;
    state.counters["ratio"] = transposed / plain;
}

BENCHMARK(BM_MixJoinedChannels)
    ->ArgName("mode")
    ->Arg(kPlain)
    ->Arg(kFaded)
    ->Arg(kTailed)
    ->Arg(kTransposed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTransposed)->Arg(0)->Arg(kRatioCents);
BENCHMARK(BM_RenderTransposedRatio)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
