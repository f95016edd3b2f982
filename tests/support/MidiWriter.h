#pragma once

// A tiny MIDI writer for companion-file fixtures: a header chunk and tracks of explicitly
// written events, so a test can also write what a real sequencer never would.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A MIDI variable-length quantity.
std::string VarLength(uint32_t value);
std::string BigEndian32(uint32_t value);

class MidiTrack {
public:
    MidiTrack& NoteOn(uint32_t delta, uint8_t key = 60, uint8_t velocity = 100,
                      uint8_t channel = 0);
    MidiTrack& NoteOff(uint32_t delta, uint8_t key = 60, uint8_t velocity = 64);
    MidiTrack& Meta(uint32_t delta, uint8_t type, const std::string& data = {});
    MidiTrack& Tempo(uint32_t delta, uint32_t microsecondsPerQuarter = 500000);
    MidiTrack& EndOfTrack(uint32_t delta = 0) { return Meta(delta, 0x2F); }
    MidiTrack& Raw(const std::string& bytes);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class MidiWriter {
public:
    MidiWriter& Track(const MidiTrack& track);
    // Replaces a chunk tag, to make a file the reader must reject: index 0 is the header,
    // 1 the first track, 2 the second.
    MidiWriter& Tag(size_t chunk, const std::string& tag);
    std::string Bytes() const;

private:
    std::vector<std::string> tracks_;
    std::vector<std::string> tags_{"MThd"};
};

// A companion beat map: a tempo track, then one note-on at each of `times` (absolute ticks,
// rising) in the second track, closed by an end-of-track event.
std::string BeatMapFile(const std::vector<uint32_t>& times);

} // namespace testsupport
