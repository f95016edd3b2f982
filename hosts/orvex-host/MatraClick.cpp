/*
 * Picks the click for one matra of a cycle and synthesizes its sound as a decaying cosine.
 * ClickOfMatra derives the kind from the position in the cycle, and ClickSamples renders a kind as
 * interleaved 16-bit stereo with the pitch and level VoiceOf gives it. Nothing is kept between
 * calls.
 */
#include "hosts/orvex-host/MatraClick.h"

#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr double kClickSeconds = 0.012;
// At the end of the 12 ms the envelope is down to exp(-4), about 2 % of its start, so the cut is
// hardly heard.
constexpr double kDecaySeconds = 0.003;

struct ClickVoice {
    double hz;
    double level; // of full scale
};

ClickVoice VoiceOf(ClickKind kind) {
    switch (kind) {
    case ClickKind::Sam:
        return {2400.0, 0.7};
    case ClickKind::Khali:
        return {1200.0, 0.25};
    default:
        return {1800.0, 0.45};
    }
}

} // namespace

ClickKind ClickOfMatra(const Tala* tala, int beats, int matra) {
    if (beats <= 0 || matra < 1 || matra > beats)
        return ClickKind::None;
    if (matra == 1)
        return ClickKind::Sam;
    // A tala of another length says nothing about this cycle, so its khalis are ignored.
    if (tala != nullptr && tala->beats == beats) {
        const MatraPlace place = PlaceOfMatra(*tala, matra);
        if (place.first && tala->vibhags[size_t(place.vibhag)].mark == "0")
            return ClickKind::Khali;
    }
    return ClickKind::Tali;
}

std::vector<int16_t> ClickSamples(ClickKind kind, uint32_t rate) {
    const ClickVoice voice = VoiceOf(kind);
    // At 44100 Hz this rounds 529.2 to 529 frames, 1058 samples.
    const size_t frames = size_t(std::lround(kClickSeconds * double(rate)));
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / double(rate);
        // A cosine starts at its peak: the click's first frame is its loudest.
        const double value = voice.level * 32767.0 * std::exp(-t / kDecaySeconds) *
                             std::cos(2.0 * std::numbers::pi * voice.hz * t);
        samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(value));
    }
    return samples;
}

} // namespace host
