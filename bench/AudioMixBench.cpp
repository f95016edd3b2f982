// Mixing cost per second of output: 1 and 64 playing stereo channels of one file (so one shared
// sound), each jumping to another slice every 1/16 s from a mix-time sync, at the output rate and
// at a changed rate. The "core%" counter is the share of one core that real-time playback would
// take. And the mixer's last step alone: one block converted to 16 bits, vectorised or scalar.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SampleConversion.h"
#include "platform/audio/bass.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kSoundFrames = 10 * kRate;
constexpr QWORD kSliceBytes = kRate / 16 * 4;
constexpr size_t kBlockFrames = 1024;

std::string SoundFile() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "orvex-bench-mix.wav").string();
        std::vector<int16_t> samples;
        for (int64_t f = 0; f < kSoundFrames; ++f) {
            const auto s = int16_t(8000 * std::sin(2 * M_PI * 220 * double(f) / kRate));
            samples.push_back(s);
            samples.push_back(int16_t(-s));
        }
        testsupport::WriteWav(p, testsupport::WavFormat{}, samples);
        return p;
    }();
    return path;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The control's sequencer, reduced: jump to the next slice, set the sync at its end.
void NextSlice(HSYNC sync, DWORD channel, DWORD, DWORD user) {
    const QWORD at = BASS_ChannelGetPosition(channel);
    const QWORD to =
        (at + 7 * kSliceBytes + QWORD(user) * 4) % (QWORD(kSoundFrames) * 4 - kSliceBytes) / 4 * 4;
    BASS_ChannelSetPosition(channel, to);
    BASS_ChannelRemoveSync(channel, sync);
    BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, to + kSliceBytes, &NextSlice,
                        user);
}

void BM_MixSlicedChannels(benchmark::State& state) {
    const int channels = int(state.range(0));
    const bool rateChange = state.range(1) != 0;
    audio::SelectOutput(audio::OutputKind::Offline);
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
        state.SkipWithError("BASS_Init failed");
        return;
    }
    BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    const std::string path = SoundFile();
    for (int i = 0; i < channels; ++i) {
        const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
        BASS_ChannelSetPosition(s, QWORD(i) * 4 * 1000);
        BASS_ChannelSetSync(s, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(i) * 4 * 1000 + kSliceBytes,
                            &NextSlice, DWORD(i));
        // The control sets a rate as the loaded rate times the speed, whole hertz.
        if (rateChange)
            BASS_ChannelSetAttributes(s, int(kRate * 0.87), -1, -101);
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

BENCHMARK(BM_MixSlicedChannels)
    ->ArgNames({"channels", "rateChange"})
    ->Args({1, 0})
    ->Args({64, 0})
    ->Args({1, 1})
    ->Args({64, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertBlock(benchmark::State& state) {
    const bool vectorised = state.range(0) != 0;
    std::vector<float> mix(2 * kBlockFrames);
    uint32_t noise = 1;
    for (float& x : mix) {
        noise = noise * 1664525u + 1013904223u;
        x = float(int32_t(noise) >> 15); // beyond 16 bits now and then, to clip
    }
    std::vector<int16_t> out(mix.size());
    for (auto _ : state) {
        if (vectorised) {
            audio::detail::ToSamples(mix.data(), out.data(), mix.size());
        } else {
            for (size_t i = 0; i < mix.size(); ++i)
                out[i] = audio::detail::ToSample(mix[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mix.size()));
}

BENCHMARK(BM_ConvertBlock)->ArgNames({"vectorised"})->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
