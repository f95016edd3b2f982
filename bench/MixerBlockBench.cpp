// The native mixer's cost per 128-frame block (a worklet's render quantum) with 1 and with 16
// controls playing a sliced loop: the work the page's AudioWorklet does in each process()
// call. bench/worklet-side-by-side puts it next to the worklet's own timing in Chromium.
#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/RecordingSite.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kSeconds = 4;
constexpr int kSlices = 8;
constexpr uint32_t kTicksPerSlice = 480;
constexpr size_t kQuantumFrames = 128;
constexpr float kSpeedFactor = 0.75f;

// Four seconds of time code in eight slices, as the element's tests and the page's benchmark
// use, and a private data folder.
struct Fixture {
    testsupport::TempDir dir;
    std::string sound;
    Fixture() {
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        sound = dir.File("tick.wav");
        testsupport::WriteWav(sound, {kRate, 2}, testsupport::TimeCode(kSeconds * kRate, 2));
        std::vector<uint32_t> times;
        for (int k = 0; k <= kSlices; ++k)
            times.push_back(uint32_t(k) * kTicksPerSlice);
        testsupport::WriteFile(dir.File("tick.xpp"), testsupport::BeatMapFile(times));
    }
};

void BM_MixQuantum(benchmark::State& state) {
    static Fixture fixture;
    audio::SelectOutput(audio::OutputKind::Offline);
    std::vector<testsupport::RecordingSite> sites(size_t(state.range(0)));
    std::vector<std::unique_ptr<COrvexCtrl>> controls;
    for (auto& site : sites) {
        auto& control = controls.emplace_back(std::make_unique<COrvexCtrl>());
        control->SetSite(&site);
        // The device is the process's: the first control starts it, as the page's first does.
        if (controls.size() == 1 && control->initBass() != framework::kVariantTrue) {
            state.SkipWithError("no offline device");
            return;
        }
        control->propSpeed = kSpeedFactor;
        control->SetURL(fixture.sound, framework::kVariantTrue, framework::kVariantFalse);
        control->Play();
    }
    std::vector<int16_t> out(2 * kQuantumFrames);
    for (auto _ : state) {
        audio::RenderOutput(out.data(), kQuantumFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["per_block"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    controls.clear();
    BASS_Free();
}

} // namespace

BENCHMARK(BM_MixQuantum)->Arg(1)->Arg(16)->ArgName("controls");
BENCHMARK_MAIN();
