/*
 * Packs a beat map into the bytes of a format 1 Standard MIDI File, returned as a string. Each
 * track's events are joined first and wrapped by Chunk afterwards, because a chunk states its
 * body's length before the body.
 */
#include "tools/demolibrary/BeatMapMidi.h"

#include <cmath>

namespace demolibrary {

namespace {

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kKey = 60;
constexpr uint8_t kSamVelocity = 127;
constexpr uint8_t kBeatVelocity = 96;

std::string BigEndian(uint32_t value, int bytes) {
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

// Seven bits a byte, high bit set on all but the last: 480 becomes 0x83 0x60.
std::string VarLength(uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while ((value >>= 7) != 0)
        out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

std::string Chunk(const char* tag, const std::string& body) {
    return tag + BigEndian(uint32_t(body.size()), 4) + body;
}

} // namespace

std::string BeatMapMidi(const std::vector<uint32_t>& ticks, double bpm) {
    // At 80 bpm this is 750000; the tempo event has room for three bytes, so larger values would
    // lose their top bits.
    const auto microsecondsPerBeat = uint32_t(std::lround(60'000'000.0 / bpm));
    const std::string header = BigEndian(1, 2) + BigEndian(2, 2) + BigEndian(kTicksPerBeat, 2);
    const std::string tempo = VarLength(0) + char(kMetaEvent) + char(kMetaTempo) + char(3) +
                              BigEndian(microsecondsPerBeat, 3) + VarLength(0) + char(kMetaEvent) +
                              char(kMetaEndOfTrack) + char(0);
    std::string beats;
    uint32_t previous = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Delta times are unsigned, so a tick below its predecessor would wrap to a huge gap.
        beats += VarLength(ticks[i] - previous) + char(kNoteOn) + char(kKey) +
                 char(i == 0 ? kSamVelocity : kBeatVelocity);
        previous = ticks[i];
    }
    beats += VarLength(0) + char(kMetaEvent) + char(kMetaEndOfTrack) + char(0);
    return Chunk("MThd", header) + Chunk("MTrk", tempo) + Chunk("MTrk", beats);
}

} // namespace demolibrary
