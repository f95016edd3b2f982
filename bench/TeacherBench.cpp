// What the teacher's aids add to the mixer's cost of one playing control: the tabla alone (a
// sliced loop at factor 0.75 with the host's joins and tails), then with the click at every
// matra, with the tanpura drone on a second control (in the recording's key, and a semitone up,
// which resamples it), and with both. "per_block" is one 1024-frame device block; compare the
// rows of one run.
#include "control/OrvexCtrl.h"
#include "hosts/orvex-host/ScratchSounds.h"
#include "hosts/orvex-host/StepClick.h"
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
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr int kBeats = 16;
constexpr int64_t kBeatFrames = kRate * 3 / 4; // 80 bpm
constexpr uint32_t kTicksPerBeat = 480;
constexpr size_t kBlockFrames = 1024;
constexpr float kSpeedFactor = 0.75f;
constexpr int64_t kDroneFrames = 4 * kRate;

enum Aids { kTablaAlone, kClick, kDrone, kDroneUp, kDroneAndClick };

// A theka's worth of decaying strokes with its beat map, and a drone of partials.
struct Fixture {
    testsupport::TempDir dir;
    std::string tabla;
    std::string drone;
    Fixture() {
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        std::vector<int16_t> strokes;
        for (int64_t f = 0; f < kBeats * kBeatFrames; ++f) {
            const double t = double(f % kBeatFrames) / kRate;
            const auto s = int16_t(12000 * std::exp(-t / 0.08) * std::sin(2 * M_PI * 277.18 * t));
            strokes.push_back(s);
            strokes.push_back(s);
        }
        tabla = dir.File("teentaal.wav");
        testsupport::WriteWav(tabla, {kRate, 2}, strokes);
        std::vector<uint32_t> times;
        for (int k = 0; k <= kBeats; ++k)
            times.push_back(uint32_t(k) * kTicksPerBeat);
        testsupport::WriteFile(dir.File("teentaal.xpp"), testsupport::BeatMapFile(times));
        std::vector<int16_t> hum;
        for (int64_t f = 0; f < kDroneFrames; ++f) {
            double v = 0.0;
            for (int n = 1; n <= 8; ++n)
                v += std::sin(2 * M_PI * 138.59 * n * double(f) / kRate) / n;
            hum.push_back(int16_t(4000 * v));
            hum.push_back(int16_t(4000 * v));
        }
        drone = dir.File("tanpura-pa.wav");
        testsupport::WriteWav(drone, {kRate, 2}, hum);
    }
};

void BM_PracticeMix(benchmark::State& state) {
    static Fixture fixture;
    const auto aids = Aids(state.range(0));
    audio::SelectOutput(audio::OutputKind::Offline);
    testsupport::RecordingSite site;
    auto tabla = std::make_unique<COrvexCtrl>();
    tabla->SetSite(&site);
    if (tabla->initBass() != framework::kVariantTrue) {
        state.SkipWithError("no offline device");
        return;
    }
    tabla->propSpeed = kSpeedFactor;
    tabla->nJoinFadeMs.store(4);
    tabla->nSliceEnd.store(COrvexCtrl::kSliceEndExtend);
    tabla->SetURL(fixture.tabla, framework::kVariantTrue, framework::kVariantFalse);

    host::ScratchSounds scratch;
    host::StepClick click(scratch);
    if ((aids == kClick || aids == kDroneAndClick) &&
        !click.Attach(*tabla, host::FindTala("teentaal"))) {
        state.SkipWithError("the click could not follow the steps");
        return;
    }
    std::unique_ptr<COrvexCtrl> drone;
    if (aids == kDrone || aids == kDroneUp || aids == kDroneAndClick) {
        drone = std::make_unique<COrvexCtrl>();
        drone->SetSite(&site);
        drone->propSpeed = 1.0f;
        drone->SetURL(fixture.drone, framework::kVariantTrue, framework::kVariantFalse);
        // As the host plays it: the key as a rate (SetRate plays it).
        drone->SetRate(aids == kDroneUp ? float(std::exp2(100.0 / 1200.0)) : 1.0f);
    }
    tabla->Play();
    std::vector<int16_t> out(2 * kBlockFrames);
    for (auto _ : state) {
        audio::RenderOutput(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["per_block"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    drone.reset();
    tabla.reset();
    BASS_Free();
}

} // namespace

BENCHMARK(BM_PracticeMix)
    ->Arg(kTablaAlone)
    ->Arg(kClick)
    ->Arg(kDrone)
    ->Arg(kDroneUp)
    ->Arg(kDroneAndClick)
    ->ArgName("aids");
BENCHMARK_MAIN();
