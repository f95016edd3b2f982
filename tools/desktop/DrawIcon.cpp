// orvex-draw-icon SIZE FILE.png: the desktop icon, drawn here rather than taken from anywhere.
// The dayan's head seen from above (rim, skin, the black syahi), ringed by the sixteen beats of
// a teentaal cycle with its four vibhags marked, and the red play marker a quarter of the way
// round.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kMinSize = 16;
constexpr int kMaxSize = 1024;
constexpr int kBeats = 16;
constexpr int kBeatsPerVibhag = 4;
constexpr int kSubsamples = 4; // per side, for smooth edges

constexpr gfx::Color kBackground = gfx::Rgb(43, 45, 66);
constexpr gfx::Color kRim = gfx::Rgb(176, 122, 74);
constexpr gfx::Color kSkin = gfx::Rgb(240, 226, 196);
constexpr gfx::Color kSyahi = gfx::Rgb(28, 28, 30);
constexpr gfx::Color kTick = gfx::Rgb(28, 28, 30);
constexpr gfx::Color kMarker = gfx::Rgb(220, 40, 40);

// Radii as fractions of half the icon.
constexpr double kRimRadius = 0.96;
constexpr double kSkinRadius = 0.84;
constexpr double kSyahiRadius = 0.34;
constexpr double kTickOuter = 0.78;
constexpr double kTickInner = 0.64;
constexpr double kVibhagTickInner = 0.5;

// The colour of the drum at distance r (in half-icon units) from the centre.
gfx::Color DrumAt(double r) {
    if (r <= kSyahiRadius)
        return kSyahi;
    if (r <= kSkinRadius)
        return kSkin;
    if (r <= kRimRadius)
        return kRim;
    return kBackground;
}

// The drum, and in `alpha` how much of each pixel it covers: outside its rim the icon is
// transparent, so that it stands on any panel or menu.
void DrawDrum(gfx::Surface& surface, int size, std::vector<uint8_t>& alpha) {
    const double half = size / 2.0;
    alpha.assign(size_t(size) * size_t(size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The average of the covered subsamples' colours, channel by channel.
            double red = 0.0, green = 0.0, blue = 0.0;
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSubsamples - half;
                    const double py = y + (sy + 0.5) / kSubsamples - half;
                    const double r = std::hypot(px, py) / half;
                    if (r > kRimRadius)
                        continue;
                    const gfx::Color c = DrumAt(r);
                    red += gfx::RedOf(c);
                    green += gfx::GreenOf(c);
                    blue += gfx::BlueOf(c);
                    ++covered;
                }
            }
            constexpr int n = kSubsamples * kSubsamples;
            alpha[size_t(y) * size_t(size) + size_t(x)] = uint8_t(covered * 255 / n);
            const double k = covered > 0 ? 1.0 / covered : 0.0;
            surface.SetPixel(x, y,
                             covered == 0 ? kBackground
                                          : gfx::Rgb(uint8_t(std::lround(red * k)),
                                                     uint8_t(std::lround(green * k)),
                                                     uint8_t(std::lround(blue * k))));
        }
    }
}

gfx::Point OnCircle(int size, double radius, double turns) {
    const double half = size / 2.0;
    const double angle = 2.0 * std::numbers::pi * turns - std::numbers::pi / 2; // sam at the top
    return {int(std::lround(half + radius * half * std::cos(angle))),
            int(std::lround(half + radius * half * std::sin(angle)))};
}

void DrawCycle(gfx::Surface& surface, int size) {
    const int width = std::max(1, size / 40);
    const gfx::Pen tick(gfx::PenStyle::Solid, width, kTick);
    const gfx::Pen vibhag(gfx::PenStyle::Solid, width + std::max(1, size / 64), kTick);
    const gfx::Pen marker(gfx::PenStyle::Solid, width + std::max(1, size / 48), kMarker);
    for (int beat = 0; beat < kBeats; ++beat) {
        const bool first = beat % kBeatsPerVibhag == 0;
        const double turns = double(beat) / kBeats;
        surface.SelectPen(first ? &vibhag : &tick);
        const gfx::Point from = OnCircle(size, first ? kVibhagTickInner : kTickInner, turns);
        const gfx::Point to = OnCircle(size, kTickOuter, turns);
        surface.MoveTo(from.x, from.y);
        surface.LineTo(to.x, to.y);
    }
    surface.SelectPen(&marker);
    const gfx::Point from = OnCircle(size, kSyahiRadius, 0.28);
    const gfx::Point to = OnCircle(size, kTickOuter, 0.28);
    surface.MoveTo(from.x, from.y);
    surface.LineTo(to.x, to.y);
    surface.SelectPen(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < kMinSize || size > kMaxSize) {
        std::cerr << "usage: orvex-draw-icon SIZE FILE.png (SIZE from 16 to 1024)\n";
        return 2;
    }
    gfx::Bitmap bitmap(size, size);
    gfx::Surface surface(bitmap);
    std::vector<uint8_t> alpha;
    DrawDrum(surface, size, alpha);
    DrawCycle(surface, size);
    if (!gfx::WritePngWithAlpha(bitmap, alpha, argv[2])) {
        std::cerr << "orvex-draw-icon: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
