#pragma once

// Real recorded hits from Debian's drum-kit samples (hydrogen-drumkits, which
// scripts/install-deps installs): hand drums, a cajon and bongos, a drum kit's tom, snare and
// hat, bells. They take the place of the synthesised strokes on a theka, so the drafting meets
// attacks, tails and noise that nobody here made.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RecordedHit {
    std::vector<float> samples; // mono, at kHitRate
    int64_t firstSample = 0;    // where the hit becomes audible: its attack's first sample
};

constexpr uint32_t kHitRate = 44100;

// The hits a theka's strokes are played with.
struct HitKit {
    std::string name;
    RecordedHit bass; // the strong strokes: dha, dhin
    RecordedHit tone; // the light ones: na, tin
    RecordedHit slap; // the strokes between the matras
    RecordedHit bell; // struck with sam
};

// The kits: "djembe" (djembes and a dunun's bell), "hands" (cajon, bongos, cowbell), "kit" (a
// drum kit's low tom, snare rimshot, hi-hat and ride cup).
std::vector<std::string> HitKitNames();

// Nothing when the package's files are not there.
std::optional<HitKit> LoadHitKit(const std::string& name);

// The folder the kits are read from.
std::string HitKitFolder();

} // namespace testsupport
