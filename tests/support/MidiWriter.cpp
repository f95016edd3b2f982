/*
 * Builds the bytes of a MIDI file in memory. Each event method appends a delta time, a full status
 * byte and its data to the track's string, and MidiWriter::Bytes puts the header and a tagged,
 * length-prefixed chunk around the collected tracks. Event order and the closing end-of-track
 * event are left to the caller.
 */
#include "tests/support/MidiWriter.h"

namespace testsupport {

namespace {
constexpr uint16_t kFormat = 1;
constexpr uint16_t kTicksPerQuarter = 480;

std::string BigEndian16(uint16_t value) {
    return std::string{char(value >> 8), char(value & 0xFF)};
}
} // namespace

// The lowest seven bits form the last byte, with its high bit clear; higher groups are put in
// front with the high bit set. 480 gives 0x83 0x60, and 0 still gives one byte.
std::string VarLength(uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while ((value >>= 7) != 0)
        out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

std::string BigEndian32(uint32_t value) {
    return std::string{char(value >> 24), char((value >> 16) & 0xFF), char((value >> 8) & 0xFF),
                       char(value & 0xFF)};
}

MidiTrack& MidiTrack::NoteOn(uint32_t delta, uint8_t key, uint8_t velocity, uint8_t channel) {
    bytes_ += VarLength(delta);
    bytes_ += char(0x90 | (channel & 0x0F));
    bytes_ += char(key);
    bytes_ += char(velocity);
    return *this;
}

MidiTrack& MidiTrack::NoteOff(uint32_t delta, uint8_t key, uint8_t velocity) {
    bytes_ += VarLength(delta);
    bytes_ += char(0x80);
    bytes_ += char(key);
    bytes_ += char(velocity);
    return *this;
}

MidiTrack& MidiTrack::Meta(uint32_t delta, uint8_t type, const std::string& data) {
    bytes_ += VarLength(delta);
    bytes_ += char(0xFF);
    bytes_ += char(type);
    bytes_ += VarLength(uint32_t(data.size()));
    bytes_ += data;
    return *this;
}

MidiTrack& MidiTrack::Tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
    // The tempo event holds three bytes, so the top one is dropped: 500000 becomes 07 A1 20. A
    // value above 0xFFFFFF would lose its high bits.
    return Meta(delta, 0x51, BigEndian32(microsecondsPerQuarter).substr(1));
}

MidiTrack& MidiTrack::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

MidiWriter& MidiWriter::Track(const MidiTrack& track) {
    // The bytes are copied, so events added to the track afterwards do not reach the file.
    tracks_.push_back(track.Bytes());
    return *this;
}

MidiWriter& MidiWriter::Tag(size_t chunk, const std::string& tag) {
    // Slots skipped by the resize stay empty, and Bytes uses the standard tag for them.
    if (tags_.size() <= chunk)
        tags_.resize(chunk + 1);
    tags_[chunk] = tag;
    return *this;
}

std::string MidiWriter::Bytes() const {
    auto tag = [this](size_t chunk, const char* standard) {
        return chunk < tags_.size() && !tags_[chunk].empty() ? tags_[chunk] : standard;
    };
    std::string out = tag(0, "MThd");
    // The header's length is 6 because three 16-bit values follow: format, track count and ticks
    // per quarter.
    out += BigEndian32(6);
    out += BigEndian16(kFormat);
    out += BigEndian16(uint16_t(tracks_.size()));
    out += BigEndian16(kTicksPerQuarter);
    for (size_t t = 0; t < tracks_.size(); ++t) {
        out += tag(t + 1, "MTrk");
        out += BigEndian32(uint32_t(tracks_[t].size()));
        out += tracks_[t];
    }
    return out;
}

std::string BeatMapFile(const std::vector<uint32_t>& times) {
    MidiTrack notes;
    uint32_t last = 0;
    for (uint32_t t : times) {
        // Absolute times become deltas: 480 and 960 are both written as 480. A falling time would
        // wrap to a huge unsigned delta.
        notes.NoteOn(t - last);
        last = t;
    }
    notes.EndOfTrack();
    return MidiWriter().Track(MidiTrack().Tempo(0).EndOfTrack()).Track(notes).Bytes();
}

} // namespace testsupport
