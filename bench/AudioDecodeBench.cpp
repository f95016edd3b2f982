// Decoding into memory: a 60 s MP3 (made with lame on first use) through the engine, side by
// side with the reference command-line decoder writing the same file as a WAV; and a 60 s WAV.
// Both are timed in wall-clock time, since the command runs in a child process.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kFrames = 60 * kRate;

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// A 60 s stereo WAV: a chord with a little noise, so that the encoder has work to do.
const std::string& WavFile() {
    static const std::string path = [] {
        const std::string p = TempPath("orvex-bench-60s.wav");
        std::vector<int16_t> samples;
        uint32_t noise = 1;
        for (int64_t f = 0; f < kFrames; ++f) {
            const double t = double(f) / kRate;
            noise = noise * 1664525u + 1013904223u;
            const double x = 6000 * std::sin(2 * M_PI * 220 * t) +
                             4000 * std::sin(2 * M_PI * 277.2 * t) +
                             3000 * std::sin(2 * M_PI * 329.6 * t) + double(noise >> 22) - 512.0;
            samples.push_back(int16_t(x));
            samples.push_back(int16_t(-x * 0.8));
        }
        testsupport::WriteWav(p, testsupport::WavFormat{}, samples);
        return p;
    }();
    return path;
}

const std::string& Mp3File() {
    static const std::string path = [] {
        const std::string p = TempPath("orvex-bench-60s.mp3");
        const std::string command = "lame --quiet -b 192 " + WavFile() + " " + p;
        if (std::system(command.c_str()) != 0)
            return std::string();
        return p;
    }();
    return path;
}

void DecodeWithEngine(benchmark::State& state, const std::string& path) {
    if (path.empty() || !BASS_Init(0, kRate, 0, nullptr, nullptr)) {
        state.SkipWithError("no fixture or no engine");
        return;
    }
    QWORD bytes = 0;
    for (auto _ : state) {
        const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
        bytes = BASS_StreamGetLength(s);
        BASS_StreamFree(s);
    }
    state.counters["frames"] = double(bytes / 4);
    BASS_Free();
}

void BM_DecodeMp3Engine(benchmark::State& state) {
    DecodeWithEngine(state, Mp3File());
}
void BM_DecodeWavEngine(benchmark::State& state) {
    DecodeWithEngine(state, WavFile());
}

void BM_DecodeMp3Mpg123Command(benchmark::State& state) {
    if (Mp3File().empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    const std::string out = TempPath("orvex-bench-mpg123.wav");
    const std::string command = "mpg123 -q -w " + out + " " + Mp3File();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("mpg123 failed");
    std::filesystem::remove(out);
}

BENCHMARK(BM_DecodeMp3Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeMp3Mpg123Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWavEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
