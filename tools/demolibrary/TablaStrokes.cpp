#include "tools/demolibrary/TablaStrokes.h"

#include <span>

namespace demolibrary {

namespace {

// The time the bayan's glide takes to settle most of the way.
constexpr double kGlideSeconds = 0.09;

// The dayan's modes sit close to the harmonics of its Sa but not on them: the loaded centre
// (syahi) pulls them near, never exactly there.
constexpr double kDayanRatios[] = {1.000, 2.004, 2.993, 4.011, 5.018};

std::vector<Partial> Dayan(std::span<const double> amplitudes, std::span<const double> decays) {
    std::vector<Partial> partials;
    for (size_t i = 0; i < amplitudes.size(); ++i)
        partials.push_back({kDayanRatios[i], amplitudes[i], decays[i]});
    return partials;
}

StrokeRecipe RecipeOf(Stroke stroke) {
    switch (stroke) {
    case Stroke::Na: {
        // The ring finger rests on the syahi's edge: the fundamental is damped, the second and
        // third modes ring on.
        const double a[] = {0.25, 1.0, 0.62, 0.38, 0.22};
        const double d[] = {0.22, 0.75, 0.55, 0.38, 0.26};
        auto partials = Dayan(a, d);
        partials.push_back({9.27, 0.12, 0.012}); // the rim's own click
        return {partials, {0.22, 0.004, 0.2}, 0.8};
    }
    case Stroke::Ta: {
        const double a[] = {0.15, 0.85, 0.85, 0.5, 0.32};
        const double d[] = {0.15, 0.45, 0.38, 0.28, 0.2};
        auto partials = Dayan(a, d);
        partials.push_back({9.27, 0.16, 0.01});
        return {partials, {0.3, 0.005, 0.15}, 0.85};
    }
    case Stroke::Tin: {
        const double a[] = {1.0, 0.4, 0.18, 0.08, 0.04};
        const double d[] = {0.9, 0.5, 0.35, 0.25, 0.2};
        return {Dayan(a, d), {0.12, 0.003, 0.5}, 0.7};
    }
    case Stroke::Ti: {
        // Fingers flat on the syahi: the modes are choked within a few tens of milliseconds.
        const double a[] = {0.5, 0.35, 0.25};
        const double d[] = {0.035, 0.025, 0.02};
        return {Dayan(a, d), {0.45, 0.008, 0.3}, 0.55};
    }
    case Stroke::Ke:
        return {{{0.8, 1.0, 0.03}, {1.7, 0.3, 0.02}}, {0.6, 0.015, 0.85}, 0.7};
    case Stroke::Ge:
        return {{{1.0, 1.0, 0.55}, {2.0, 0.3, 0.3}, {3.0, 0.1, 0.2}},
                {0.5, 0.01, 0.75},
                1.0,
                kBayanGlide,
                kGlideSeconds};
    }
    return {};
}

} // namespace

bool OnBayan(Stroke stroke) {
    return stroke == Stroke::Ge || stroke == Stroke::Ke;
}

std::vector<float> SynthesizeStroke(Stroke stroke, const StrokeVoice& voice, double velocity) {
    const double pitch = OnBayan(stroke) ? voice.sa * kBayanStartOfSa : voice.sa;
    return SynthesizeStroke(RecipeOf(stroke), pitch, voice.rate, velocity);
}

} // namespace demolibrary
