/*
 * Turns a kit name into four hits read with libsndfile. LoadHitKit finds the name's row in kKits
 * and passes each of its files to ReadHit, which mixes to mono, scales to a peak of 1 and marks
 * where the sound becomes audible. One unreadable file leaves the whole kit out, so a caller gets
 * four usable hits or nothing.
 */
#include "tests/support/RecordedHits.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// One row of the kit table: `name` is what callers ask for, the rest is joined to HitKitFolder()
// to form the paths.
struct KitFiles {
    const char* name;
    const char* folder;
    const char* bass;
    const char* tone;
    const char* slap;
    const char* bell;
};

const KitFiles kKits[] = {
    {"djembe", "circAfrique v4", "Djembe1 Bass.wav", "Djembe1 Tone.wav", "Djembe2 Slap.wav",
     "Dununba1 Bell.wav"},
    {"hands", "Gimme A Hand 1.0", "CajonThumps-Hard.wav", "BongoHi-Med.wav", "BongoLo-Soft.wav",
     "Cowbell-Med.wav"},
    {"kit", "ColomboAcousticDrumkit", "tom-low-1.flac", "snare-opaque-normal-mic-rimshot2.flac",
     "hihat-closed-1.flac", "crash16i__ride_cup4.flac"},
};

// A hit begins where it first reaches this share of its peak (about -50 dB): what comes before
// is the file's own silence and noise.
constexpr float kAudibleShare = 0.003f;

// Gives nothing for a file that does not open, holds no frames, is silent or has another rate than
// kHitRate, since nothing here resamples.
std::optional<RecordedHit> ReadHit(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    // sf_readf_float counts frames, not samples, so the buffer needs room for frames times
    // channels.
    std::vector<float> interleaved(size_t(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got <= 0 || info.samplerate != int(kHitRate))
        return std::nullopt;
    RecordedHit hit;
    float peak = 0;
    for (sf_count_t f = 0; f < got; ++f) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[size_t(f * info.channels + c)];
        // The channels are averaged: 0.4 on the left and 0.2 on the right give 0.3.
        hit.samples.push_back(sum / float(info.channels));
        peak = std::max(peak, std::fabs(hit.samples.back()));
    }
    // A silent file has no peak to divide by.
    if (peak <= 0)
        return std::nullopt;
    // Every hit at the same peak: the theka's levels say how loud each stroke is.
    for (float& x : hit.samples)
        x /= peak;
    // The peak is 1 by now, so the share serves as a plain threshold. The quiet samples stay in
    // the hit; only their count is kept.
    while (hit.firstSample < int64_t(hit.samples.size()) &&
           std::fabs(hit.samples[size_t(hit.firstSample)]) < kAudibleShare)
        ++hit.firstSample;
    return hit;
}

} // namespace

std::string HitKitFolder() {
    return "/usr/share/hydrogen/data/drumkits";
}

std::vector<std::string> HitKitNames() {
    std::vector<std::string> names;
    for (const KitFiles& kit : kKits)
        names.push_back(kit.name);
    return names;
}

std::optional<HitKit> LoadHitKit(const std::string& name) {
    for (const KitFiles& kit : kKits) {
        if (name != kit.name)
            continue;
        const std::string folder = HitKitFolder() + "/" + kit.folder + "/";
        auto bass = ReadHit(folder + kit.bass);
        auto tone = ReadHit(folder + kit.tone);
        auto slap = ReadHit(folder + kit.slap);
        auto bell = ReadHit(folder + kit.bell);
        if (!bass || !tone || !slap || !bell)
            return std::nullopt;
        return HitKit{kit.name, std::move(*bass), std::move(*tone), std::move(*slap),
                      std::move(*bell)};
    }
    return std::nullopt;
}

} // namespace testsupport
