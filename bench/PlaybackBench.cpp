// The cost of rendering a sliced loop on the offline device: a 60 s recording cut into 128
// slices, played at speed factors that cut every slice short and that run every slice on, next
// to the same recording played unsliced.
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
constexpr int64_t kSeconds = 60;
constexpr int kSlices = 128;
constexpr size_t kBlockFrames = 4096;

// The recording, its beat map and a private data folder, made once for the whole run.
struct Fixture {
    testsupport::TempDir dir;
    std::string sliced;
    std::string plain;
    Fixture() {
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        const std::vector<int16_t> samples = testsupport::TimeCode(kSeconds * kRate, 2);
        sliced = dir.File("sliced.wav");
        plain = dir.File("plain.wav");
        testsupport::WriteWav(sliced, {kRate, 2}, samples);
        testsupport::WriteWav(plain, {kRate, 2}, samples);
        std::vector<uint32_t> times;
        for (int k = 0; k <= kSlices; ++k)
            times.push_back(uint32_t(k) * 120);
        testsupport::WriteFile(dir.File("sliced.xpp"), testsupport::BeatMapFile(times));
    }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void Render(benchmark::State& state, const std::string& sound, float speed) {
    audio::SelectOutput(audio::OutputKind::Offline);
    testsupport::RecordingSite site;
    auto control = std::make_unique<COrvexCtrl>();
    control->SetSite(&site);
    if (control->initBass() != framework::kVariantTrue) {
        state.SkipWithError("no offline device");
        return;
    }
    control->propSpeed = speed;
    control->SetURL(sound, framework::kVariantTrue, framework::kVariantFalse);
    control->Play();
    std::vector<int16_t> out(2 * kBlockFrames);
    for (auto _ : state) {
        audio::RenderOutput(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    const double frames = double(state.iterations()) * double(kBlockFrames);
    // Seconds per output frame, printed with its prefix (9.3n = 9.3 ns).
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    control.reset();
    BASS_Free();
}

void BM_RenderSlicedLoop(benchmark::State& state) {
    const float speed = float(state.range(0)) / 100.0f;
    state.SetLabel("speed factor " + std::to_string(speed).substr(0, 4));
    Render(state, Files().sliced, speed);
}

void BM_RenderUnsliced(benchmark::State& state) {
    Render(state, Files().plain, 1.0f);
}

BENCHMARK(BM_RenderSlicedLoop)->Arg(75)->Arg(125);
BENCHMARK(BM_RenderUnsliced);

} // namespace

BENCHMARK_MAIN();
