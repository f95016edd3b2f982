// One frame of the rhythm-cycle display through OnDraw, as the repaint timer asks for it while a
// sound plays: drawn (the marker moved to another column) and skipped (it did not).
#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/framework/ControlSite.h"
#include "platform/gfx/Surface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{400, 40}, {1600, 120}};
constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 100000; // mono 16-bit: 2 bytes a frame

class BenchSite : public framework::ControlSite {
public:
    explicit BenchSite(Size size) : size_(size) {}
    bool HasWindow() const override { return true; }
    gfx::Rect GetClientRect() const override { return {0, 0, size_.width, size_.height}; }
    void InvalidateWindow() override {}
    uint32_t StartTimer(uint32_t id, uint32_t) override { return id; }
    void StopTimer(uint32_t) override {}
    void MessageBox(const std::string&) override {}

private:
    Size size_;
};

void Put32(std::ofstream& out, uint32_t v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(bytes, 4);
}
void Put16(std::ofstream& out, uint16_t v) {
    const char bytes[2] = {char(v), char(v >> 8)};
    out.write(bytes, 2);
}

// A silent mono 16-bit WAV: the display only needs a playing channel with a position.
void WriteSilence(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = kFrames * 2;
    out.write("RIFF", 4);
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    const std::vector<char> silence(dataBytes, 0);
    out.write(silence.data(), std::streamsize(silence.size()));
}

// A control drawing a 16-beat cycle with the count area and a start line, on a playing channel
// with its repaint timer running.
struct Scene {
    explicit Scene(Size s) : size(s), site(s), window(s.width, s.height), target(window) {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("orvex-display-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        dataHome = folder.string();
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1); // keep the setting file out of the home
        audio::SelectOutput(audio::OutputKind::Offline);
        BASS_Init(1, kRate, 0, nullptr, nullptr);
        const std::string sound = (folder / "silence.wav").string();
        WriteSilence(sound);
        control.SetSite(&site);
        control.InitNew();
        control.WindowCreated();
        control.m_channel = BASS_StreamCreateFile(FALSE, sound.c_str(), 0, 0, 0);
        BASS_ChannelPlay(control.m_channel, FALSE);
        control.nSourceBytes = kFrames * 2;
        control.bTalaCount = TRUE;
        control.bTalaTimer = TRUE;
        control.StartRepaintTimer();
        control.StartFraction = 0.5f;
        Paint();
    }
    ~Scene() {
        BASS_Free();
        audio::SelectOutput(audio::OutputKind::Default);
        std::filesystem::remove_all(dataHome);
    }
    void Paint() { control.Paint(target, {0, 0, size.width, size.height}); }

    Size size;
    std::string dataHome;
    BenchSite site;
    COrvexCtrl control;
    gfx::Bitmap window;
    gfx::Surface target;
};

void SetLabel(benchmark::State& state, Size size) {
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

// The marker moves between two columns each frame, so every frame is drawn in full.
void BM_DrawnFrame(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    Scene scene(size);
    // Beats 4 and 13 of 16: a one-digit and a two-digit number.
    const QWORD positions[2] = {QWORD(kFrames / 4) * 2, QWORD(kFrames * 3 / 4) * 2};
    int frame = 0;
    for (auto _ : state) {
        BASS_ChannelSetPosition(scene.control.m_channel, positions[frame++ & 1]);
        scene.Paint();
        benchmark::DoNotOptimize(scene.window.Row(0));
    }
    if (scene.control.MarkerX == 0)
        state.SkipWithError("the marker did not move");
    SetLabel(state, size);
}

// The position stays in the marker's column: only the position is computed and the bitmap
// copied.
void BM_SkippedFrame(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    Scene scene(size);
    BASS_ChannelSetPosition(scene.control.m_channel, QWORD(kFrames / 4) * 2);
    scene.Paint();
    const LONG marker = scene.control.MarkerX;
    for (auto _ : state) {
        BASS_ChannelSetPosition(scene.control.m_channel, QWORD(kFrames / 4) * 2);
        scene.Paint();
        benchmark::DoNotOptimize(scene.window.Row(0));
    }
    if (marker == 0 || scene.control.MarkerX != marker)
        state.SkipWithError("the frame was not skipped");
    SetLabel(state, size);
}

BENCHMARK(BM_DrawnFrame)->Arg(0)->Arg(1);
BENCHMARK(BM_SkippedFrame)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
