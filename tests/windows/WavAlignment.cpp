// Compares two 16-bit PCM WAVs of the same format: CANDIDATE must hold REFERENCE's every frame,
// starting at some frame of its own, with no sample further than MAX_STEP from the reference's.
// With MAX_STEP 0 the two must be equal sample for sample from the start, of the same length.
// Prints what it found: the offset in frames, the largest difference and the share of samples
// that differ. Exit status 0 when the candidate passes, 1 when not, 2 on bad input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Wav {
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

std::optional<Wav> Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Wav wav;
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = Le(b, at + 4, 4);
        const size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && body + 16 <= b.size()) {
            if (Le(b, body, 2) != 1 || Le(b, body + 14, 2) != 16)
                return std::nullopt;
            wav.channels = uint16_t(Le(b, body + 2, 2));
            wav.rate = Le(b, body + 4, 4);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && wav.channels != 0) {
            const size_t held = std::min(size, b.size() - body) / 2;
            wav.samples.resize(held);
            std::memcpy(wav.samples.data(), b.data() + body, held * 2);
            return wav;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s REFERENCE CANDIDATE MAX_STEP\n", argv[0]);
        return 2;
    }
    const std::optional<Wav> reference = Read(argv[1]);
    const std::optional<Wav> candidate = Read(argv[2]);
    const int maxStep = std::atoi(argv[3]);
    if (!reference || !candidate) {
        std::printf("not a 16-bit PCM WAV: %s\n", !reference ? argv[1] : argv[2]);
        return 2;
    }
    if (reference->channels != candidate->channels || reference->rate != candidate->rate) {
        std::printf("formats differ: %u ch %u Hz against %u ch %u Hz\n", reference->channels,
                    reference->rate, candidate->channels, candidate->rate);
        return 1;
    }
    const size_t channels = reference->channels;
    const size_t frames = reference->samples.size() / channels;
    const size_t candidateFrames = candidate->samples.size() / channels;
    if (maxStep == 0 && frames != candidateFrames) {
        std::printf("lengths differ: %zu frames against %zu\n", frames, candidateFrames);
        return 1;
    }
    // Up to a few MP3 frames of lead-in: the Info frame, the encoder's delay.
    const size_t maxOffset = maxStep == 0 ? 0 : 8 * 1152;
    for (size_t offset = 0; offset <= maxOffset && offset + frames <= candidateFrames; ++offset) {
        const int16_t* c = candidate->samples.data() + offset * channels;
        const int16_t* r = reference->samples.data();
        int largest = 0;
        size_t differing = 0;
        size_t i = 0;
        for (; i < frames * channels; ++i) {
            const int step = std::abs(int(c[i]) - int(r[i]));
            if (step > maxStep)
                break;
            largest = std::max(largest, step);
            differing += step != 0;
        }
        if (i == frames * channels) {
            std::printf("offset %zu frames, largest difference %d, %.1f %% of samples differ\n",
                        offset, largest, frames ? 100.0 * double(differing) / double(i) : 0.0);
            return 0;
        }
    }
    std::printf("no offset up to %zu frames holds the reference within %d\n", maxOffset, maxStep);
    return 1;
}
