/*
 * Turns a list of frame positions into the bytes of a two-track MIDI file. It first picks how many
 * frames a tick covers, then the ticks per quarter and the tempo that keep a tick's real length,
 * and then assembles the tracks and wraps them in chunks. The small helpers append to a string, so
 * the calls must follow the byte order of the format.
 */
#include "hosts/orvex-host/MidiBeatMapWriter.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr uint16_t kFormat = 1;
constexpr uint16_t kTracks = 2;
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kTempoMeta = 0x51;
constexpr uint8_t kEndOfTrackMeta = 0x2F;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kBeatKey = 60;
constexpr uint8_t kSamKey = 62;
constexpr uint8_t kVelocity = 100;
// A standard delta time has at most four bytes of seven bits.
constexpr int64_t kMaxTicks = (int64_t(1) << 28) - 1;
// Ticks per quarter note: a positive 15-bit number.
constexpr int64_t kMaxTicksPerQuarter = 0x7FFF;
constexpr int64_t kMaxTempo = 0xFFFFFF; // microseconds per quarter, 24 bits

void BigEndian(std::string& out, uint64_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b)
        out += char((value >> (8 * b)) & 0xFF);
}

// Seven bits go in each byte, high group first, with the top bit set on all but the last: 200
// becomes 0x81 0x48.
void VarLength(std::string& out, uint32_t value) {
    std::string bytes(1, char(value & 0x7F));
    while ((value >>= 7) != 0)
        bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
    out += bytes;
}

// The body must be complete before this call, because its length is written ahead of it.
void Chunk(std::string& out, const char* tag, const std::string& body) {
    out += tag;
    BigEndian(out, body.size(), 4);
    out += body;
}

} // namespace

std::string MidiBeatMapBytes(const std::vector<int64_t>& noteFrames, uint32_t rate, double bpm,
                             int matras) {
    const int64_t span = noteFrames.empty() ? 0 : noteFrames.back();
    // Rounds up so that the last tick fits kMaxTicks: 300,000,000 frames need 2 frames per tick.
    const int64_t framesPerTick = std::max<int64_t>(1, (span + kMaxTicks - 1) / kMaxTicks);

    // A quarter note is the beat, or a half or a quarter of it when a beat has more ticks than
    // the header can say.
    double ticksPerBeat = bpm > 0 ? 60.0 * rate / bpm / double(framesPerTick) : 1.0;
    // At 44100 Hz and 60 bpm a beat has 44100 ticks, which is halved to 22050.
    while (ticksPerBeat > double(kMaxTicksPerQuarter))
        ticksPerBeat /= 2;
    const int64_t ticksPerQuarter =
        std::clamp<int64_t>(std::llround(ticksPerBeat), 1, kMaxTicksPerQuarter);
    // Worked out from the rounded tick count and not from bpm, so the rounding does not shift the
    // notes: 22050 ticks at 44100 Hz give 500000 microseconds.
    const int64_t tempo = std::clamp<int64_t>(
        std::llround(double(ticksPerQuarter * framesPerTick) * 1e6 / rate), 1, kMaxTempo);

    std::string tempoTrack;
    VarLength(tempoTrack, 0);
    tempoTrack += char(kMeta);
    tempoTrack += char(kTempoMeta);
    VarLength(tempoTrack, 3);
    BigEndian(tempoTrack, uint64_t(tempo), 3);
    VarLength(tempoTrack, 0);
    tempoTrack += char(kMeta);
    tempoTrack += char(kEndOfTrackMeta);
    VarLength(tempoTrack, 0);

    std::string beatTrack;
    int64_t last = 0;
    for (size_t k = 0; k < noteFrames.size(); ++k) {
        const int64_t tick = noteFrames[k] / framesPerTick;
        // A position before an earlier one gets a delta of 0, since a delta cannot be negative.
        VarLength(beatTrack, uint32_t(std::max<int64_t>(0, tick - last)));
        last = std::max(last, tick);
        beatTrack += char(kNoteOn);
        // With 16 matras, notes 0, 16 and 32 get the sam key, the closing note included when it
        // falls on a cycle.
        const bool sam = matras > 0 && k % size_t(matras) == 0;
        beatTrack += char(sam ? kSamKey : kBeatKey);
        beatTrack += char(kVelocity);
    }
    VarLength(beatTrack, 0);
    beatTrack += char(kMeta);
    beatTrack += char(kEndOfTrackMeta);
    VarLength(beatTrack, 0);

    std::string header;
    BigEndian(header, kFormat, 2);
    BigEndian(header, kTracks, 2);
    BigEndian(header, uint64_t(ticksPerQuarter), 2);
    std::string out;
    Chunk(out, "MThd", header);
    Chunk(out, "MTrk", tempoTrack);
    Chunk(out, "MTrk", beatTrack);
    return out;
}

} // namespace host
