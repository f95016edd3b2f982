// The drawing costs of one display frame, piece by piece, at the two control sizes of interest.
#include "platform/gfx/Surface.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

struct Size {
    int width;
    int height;
};
// The benchmarks' first argument is an unchecked index into this table, so every value registered
// at the end of the file must be 0 or 1 unless rows are added here.
constexpr Size kSizes[] = {{400, 40}, {1600, 120}};

Size SizeOf(const benchmark::State& state) {
    return kSizes[state.range(0)];
}

void SetLabel(benchmark::State& state) {
    const Size size = SizeOf(state);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

void BM_FillRect(benchmark::State& state) {
    const Size size = SizeOf(state);
    gfx::Bitmap bitmap(size.width, size.height);
    gfx::Surface surface(bitmap);
    for (auto _ : state) {
        // The brush is made inside the loop, so its construction and destruction are timed with
        // the fill. The surface outlives it, which is why the previous brush is selected again
        // before this one goes out of scope.
        const gfx::Brush brush(gfx::Rgb(255, 255, 255));
        const gfx::Brush* previous = surface.SelectBrush(&brush);
        surface.FillRect({0, 0, size.width, size.height}, brush);
        surface.SelectBrush(previous);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    SetLabel(state);
}

void BM_SeventeenVerticalLines(benchmark::State& state) {
    const Size size = SizeOf(state);
    gfx::Bitmap bitmap(size.width, size.height);
    gfx::Surface surface(bitmap);
    // Leaves 400 - 34 - 50 = 316 pixels at the small size and 1600 - 34 - 150 = 1416 at the large
    // one.
    const int usable = size.width - 34 - size.height * 5 / 4;
    for (auto _ : state) {
        const gfx::Pen pen(gfx::PenStyle::Solid, 2, gfx::Rgb(0, 0, 0));
        const gfx::Pen* previous = surface.SelectPen(&pen);
        for (int j = 0; j <= 16; ++j) {
            const int x = j * usable / 16 + 1;
            const std::array<gfx::Point, 2> tick{gfx::Point{x, j % 4 == 0 ? 0 : size.height / 2},
                                                 gfx::Point{x, size.height - 1}};
            surface.Polyline(tick);
        }
        surface.SelectPen(previous);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    SetLabel(state);
}

// Font created and deleted every time, as the display does each frame.
void BM_FontAndText(benchmark::State& state) {
    const Size size = SizeOf(state);
    const int cellHeight = int(state.range(1));
    gfx::Bitmap bitmap(size.width, size.height);
    gfx::Surface surface(bitmap);
    for (auto _ : state) {
        const gfx::Font font("Arial", cellHeight);
        const gfx::Font* previousFont = surface.SelectFont(&font);
        const gfx::Color previousBackground = surface.SetBkColor(gfx::Rgb(255, 255, 255));
        surface.TextOut(size.width - cellHeight * 2, -3, "16");
        surface.SetBkColor(previousBackground);
        surface.SelectFont(previousFont);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " cell " +
                   std::to_string(cellHeight));
}

void BM_BitBlt(benchmark::State& state) {
    const Size size = SizeOf(state);
    gfx::Bitmap windowPixels(size.width, size.height);
    // Allocated once outside the loop, so the timing covers creating the memory surface, selecting
    // this bitmap and copying, but not the allocation of its pixels.
    gfx::Bitmap offscreen(size.width, size.height);
    gfx::Surface window(windowPixels);
    for (auto _ : state) {
        gfx::Surface memory = gfx::Surface::CreateCompatible(window);
        gfx::Bitmap* previous = memory.SelectBitmap(&offscreen);
        window.BitBlt(0, 0, size.width, size.height, memory, 0, 0, gfx::RasterOp::SourceCopy);
        memory.SelectBitmap(previous);
        benchmark::DoNotOptimize(windowPixels.Row(0));
    }
    SetLabel(state);
}

} // namespace

BENCHMARK(BM_FillRect)->Arg(0)->Arg(1);
BENCHMARK(BM_SeventeenVerticalLines)->Arg(0)->Arg(1);
// Cells of 50 and 150 are 5/4 of the heights 40 and 120; the middle pair changes only the bitmap
// size from the first and only the cell height from the last.
BENCHMARK(BM_FontAndText)->Args({0, 50})->Args({1, 50})->Args({1, 150});
BENCHMARK(BM_BitBlt)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
