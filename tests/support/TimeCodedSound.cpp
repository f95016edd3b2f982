/*
 * Writes the time-coded sound, its beat map and, when reversed, the grid and order files into the
 * same folder under the same stem.
 */
#include "tests/support/TimeCodedSound.h"

#include "tests/support/MidiWriter.h"
#include "tests/support/Signals.h"
#include "tests/support/WavWriter.h"

#include <vector>

namespace testsupport {

std::string WriteTimeCodedSound(const TempDir& dir, int beats, int64_t beatFrames, bool reversed) {
    const std::string sound = dir.File("tc.wav");
    WriteWav(sound, {}, TimeCode(beats * beatFrames, 2));
    std::vector<uint32_t> ticks;
    // One tick more than there are beats, closing the last one: 2 beats give 0, 480, 960.
    for (int k = 0; k <= beats; ++k)
        ticks.push_back(uint32_t(k) * 480);
    WriteFile(dir.File("tc.xpp"), BeatMapFile(ticks));
    if (reversed) {
        WriteFile(dir.File("tc.xp2"), BeatMapFile(ticks));
        std::string order = "400"; // no cap below the fastest factor
        // For 3 beats the file reads "400 2 1 0".
        for (int k = beats - 1; k >= 0; --k)
            order += " " + std::to_string(k);
        WriteFile(dir.File("tc.xp3"), order);
    }
    return sound;
}

} // namespace testsupport
