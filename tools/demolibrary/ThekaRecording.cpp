/*
 * Renders one cycle of a tala as 16-bit stereo, with the tick of each beat alongside. Tempo and
 * offsets are checked first; then each matra's bol is split into syllables, whose strokes are
 * synthesized, panned and summed into two floating-point buffers. Only when all strokes are in is
 * the peak known, so scaling and interleaving come last. A failure sets the error text and returns
 * no recording.
 */
#include "tools/demolibrary/ThekaRecording.h"

#include "tools/demolibrary/BeatMapMidi.h"
#include "tools/demolibrary/Bols.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demolibrary {

namespace {

// The loudest sample of a recording: 3 dB below full scale.
constexpr double kPeak = 0.7 * 32767.0;
// Sam is struck a little harder, the first matra of every vibhag a touch harder; the rest vary
// by a few percent, as a hand does.
constexpr double kSamAccent = 1.15;
constexpr double kVibhagAccent = 1.05;
constexpr double kHandVariation = 0.04;
// The player faces us: the bayan a little to the left, the dayan to the right.
constexpr double kBayanAngle = std::numbers::pi / 4 - 0.2;
constexpr double kDayanAngle = std::numbers::pi / 4 + 0.2;

class Hand {
public:
    // A factor within kHandVariation of 1, the same sequence on every machine.
    double Next() {
        state_ = state_ * 1103515245u + 12345u;
        // Takes 16 bits of the state, 0 to 65535, giving factors from 0.96 to just under 1.04.
        return 1.0 + kHandVariation * (double((state_ >> 8) & 0xFFFF) / 32768.0 - 1.0);
    }

private:
    uint32_t state_ = 20240101u;
};

} // namespace

std::optional<ThekaRecording> RecordTheka(const host::Tala& tala, const ThekaPlaying& playing,
                                          std::string& error) {
    const double framesPerBeat = kRate * 60.0 / playing.bpm;
    // The cycle length is built from whole beats, so a fraction would be lost on each one. At
    // 44100 frames a second, 80 bpm gives exactly 33075.
    if (framesPerBeat != std::floor(framesPerBeat)) {
        error = "a tempo of " + std::to_string(playing.bpm) + " bpm is no whole number of frames";
        return std::nullopt;
    }
    if (!playing.offsetTicks.empty() && playing.offsetTicks.size() != size_t(tala.beats)) {
        error = "one offset a beat";
        return std::nullopt;
    }

    ThekaRecording recording;
    recording.framesPerBeat = int64_t(framesPerBeat);
    const int64_t length = int64_t(tala.beats) * recording.framesPerBeat;
    std::vector<double> left(size_t(length), 0.0);
    std::vector<double> right(size_t(length), 0.0);
    const StrokeVoice voice{playing.sa, kRate};
    Hand hand;

    for (int beat = 0; beat < tala.beats; ++beat) {
        // The first beat ignores its offset, so the map starts at tick 0.
        const int offset =
            playing.offsetTicks.empty() || beat == 0 ? 0 : playing.offsetTicks[size_t(beat)];
        recording.beatTicks.push_back(uint32_t(int(kTicksPerBeat) * beat + offset));
        // The same offset moves both tick and sound, which keeps the map true to the audio: 14
        // ticks of 480 at 33075 frames a beat is about 965 frames.
        const double beatStart =
            double(beat) * framesPerBeat + double(offset) * framesPerBeat / kTicksPerBeat;

        const std::string_view bol = tala.bols[size_t(beat)];
        const auto syllables = SyllablesOfBol(bol);
        if (!syllables) {
            error = "no strokes for the bol " + std::string(bol);
            return std::nullopt;
        }
        const host::MatraPlace place = host::PlaceOfMatra(tala, beat + 1);
        const double accent = beat == 0 ? kSamAccent : place.first ? kVibhagAccent : 1.0;
        for (size_t s = 0; s < syllables->size(); ++s) {
            // Syllables split the matra evenly: the second of two starts half a beat in.
            const auto start = int64_t(
                std::llround(beatStart + framesPerBeat * double(s) / double(syllables->size())));
            for (Stroke stroke : (*syllables)[s]) {
                const std::vector<float> sound =
                    SynthesizeStroke(stroke, voice, accent * hand.Next());
                const double angle = OnBayan(stroke) ? kBayanAngle : kDayanAngle;
                // The squares of cosine and sine sum to 1, so panning leaves a stroke's power
                // unchanged; the bayan gets about 0.83 left and 0.55 right.
                const double l = std::cos(angle);
                const double r = std::sin(angle);
                for (size_t n = 0; n < sound.size(); ++n) {
                    // A tail that outlasts the cycle wraps round to its beginning, so the
                    // recording loops without a cut.
                    const size_t at = size_t((start + int64_t(n)) % length);
                    left[at] += l * sound[n];
                    right[at] += r * sound[n];
                }
            }
        }
    }
    // The closing tick is never offset; the list holds one entry more than there are beats.
    recording.beatTicks.push_back(uint32_t(int(kTicksPerBeat) * tala.beats));

    double peak = 0.0;
    for (int64_t n = 0; n < length; ++n)
        peak = std::max({peak, std::abs(left[size_t(n)]), std::abs(right[size_t(n)])});
    // One gain for both channels keeps the stereo balance, and a silent cycle gets 0 instead of a
    // division by zero.
    const double gain = peak > 0.0 ? kPeak / peak : 0.0;
    recording.samples.reserve(size_t(length) * kChannels);
    for (int64_t n = 0; n < length; ++n) {
        recording.samples.push_back(int16_t(std::lround(left[size_t(n)] * gain)));
        recording.samples.push_back(int16_t(std::lround(right[size_t(n)] * gain)));
    }
    return recording;
}

} // namespace demolibrary
