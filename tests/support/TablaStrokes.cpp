#include "tests/support/TablaStrokes.h"

#include "tools/demolibrary/StrokeSynthesis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace testsupport {

namespace {

using demolibrary::StrokeRecipe;

// One drum's part of a bol: its recipe over its pitch, struck with its own noise.
struct Voice {
    StrokeRecipe recipe;
    double pitch;
    uint64_t noiseSeed;
};

constexpr double kStrokeLevel = 0.6;
// A millisecond, sharper than the demo library's 1.5: the finder then places a fixture's
// attacks within the tolerance at 400 a minute; much sharper and a stroke on the recording's
// first frame rises within the finder's first block, which it counts as ringing before it.
constexpr double kOnsetSeconds = 0.001;
// The bass stroke's glide: from 85 Hz to about 105 within a tenth of a second.
constexpr double kGeGlide = 20.0 / 85.0;
constexpr double kGeGlideSeconds = 0.04;

StrokeRecipe Recipe(std::vector<demolibrary::Partial> partials, demolibrary::Strike strike,
                    double glide = 0.0, double glideSeconds = 0.0) {
    return {std::move(partials), strike, 1.0, glide, glideSeconds, kOnsetSeconds};
}

const Voice kNa{Recipe({{1, 1.0, 0.18}, {2, 0.5, 0.12}, {3, 0.35, 0.08}, {1720.0 / 420, 0.2, 0.05}},
                       {0.5, 0.0025, 0}),
                420, 1};
const Voice kTin{Recipe({{1, 1.0, 0.35}, {2, 0.3, 0.2}, {3, 0.2, 0.12}}, {0.35, 0.002, 0}), 420, 2};
const Voice kGe{Recipe({{1, 1.0, 0.3}, {2, 0.3, 0.15}}, {0.3, 0.004, 0}, kGeGlide, kGeGlideSeconds),
                85, 3};
const Voice kKe{Recipe({{1, 0.4, 0.04}}, {0.8, 0.008, 0}), 160, 4};

std::vector<const Voice*> VoicesOf(Bol bol) {
    switch (bol) {
    case Bol::Na:
        return {&kNa};
    case Bol::Tin:
        return {&kTin};
    case Bol::Ge:
        return {&kGe};
    case Bol::Ke:
        return {&kKe};
    case Bol::Dha:
        return {&kNa, &kGe};
    case Bol::Dhin:
        return {&kTin, &kGe};
    }
    return {};
}

// A bol's stroke with its peak at 1. Every stroke of a bol is the same sound, so each is made
// once a process and rate: a fixture of hundreds of strokes costs a handful of syntheses.
const std::vector<float>& StrokeOf(Bol bol, uint32_t rate) {
    static std::mutex lock;
    static std::map<std::pair<Bol, uint32_t>, std::vector<float>> made;
    const std::lock_guard<std::mutex> held(lock);
    auto [at, added] = made.try_emplace({bol, rate});
    std::vector<float>& stroke = at->second;
    if (!added)
        return stroke;
    for (const Voice* v : VoicesOf(bol)) {
        const std::vector<float> part =
            demolibrary::SynthesizeStroke(v->recipe, v->pitch, rate, 1.0, v->noiseSeed);
        stroke.resize(std::max(stroke.size(), part.size()), 0.0f);
        for (size_t n = 0; n < part.size(); ++n)
            stroke[n] += part[n];
    }
    float peak = 0;
    for (float x : stroke)
        peak = std::max(peak, std::fabs(x));
    for (float& x : stroke)
        x = peak > 0 ? x / peak : 0.0f;
    return stroke;
}

} // namespace

std::vector<float> SynthesizeStrokes(const std::vector<TablaStroke>& strokes, uint32_t rate,
                                     int64_t frames) {
    std::vector<float> out(size_t(std::max<int64_t>(frames, 0)), 0.0f);
    for (const TablaStroke& s : strokes) {
        if (s.frame < 0 || s.frame >= frames)
            continue;
        const std::vector<float>& stroke = StrokeOf(s.bol, rate);
        const double scale = kStrokeLevel * s.amplitude;
        const size_t used = size_t(std::min(frames - s.frame, int64_t(stroke.size())));
        for (size_t n = 0; n < used; ++n)
            out[size_t(s.frame) + n] += float(scale * stroke[n]);
    }
    for (float& x : out)
        x = std::clamp(x, -1.0f, 1.0f);
    return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& mono, int channels) {
    std::vector<int16_t> out;
    out.reserve(mono.size() * size_t(channels));
    for (float x : mono) {
        // Input must lie within -1..1, as the cast does not saturate; the two ends become -32767
        // and 32767.
        const auto sample = int16_t(std::lround(double(x) * 32767.0));
        for (int c = 0; c < channels; ++c)
            out.push_back(sample);
    }
    return out;
}

} // namespace testsupport
