// The MIDI beat map reader: note-on times of the second track to map values, and the bounds
// of every read.

#include "beatmaps/BeatMapFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/MidiWriter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::AsBytes;
using testsupport::BeatMapFile;
using testsupport::MidiTrack;
using testsupport::MidiWriter;
using Status = beatmaps::ReadStatus;
using beatmaps::kMapEntries;

constexpr float kUntouched = 7.0f; // guard value: an entry the reader must not write

// The reading laid over a table, as the record's file reader copies it in: only the entries
// read are written.
Status ReadInto(std::span<const uint8_t> bytes, float* map) {
    const beatmaps::BeatMapReading reading = beatmaps::ReadBeatMap(bytes);
    EXPECT_TRUE(reading.status == Status::Read || reading.nEntries == 0);
    std::copy_n(reading.map.begin(), reading.nEntries, map);
    return reading.status;
}

// The same file with `extra` bytes more in the header body, as a longer header would have.
std::string WithLongerHeader(std::string file, uint32_t extra) {
    file.replace(4, 4, testsupport::BigEndian32(6 + extra));
    file.insert(14, std::string(extra, '\x7f'));
    return file;
}

// Two tracks: a tempo track, then the given events.
std::string WithNotes(const MidiTrack& notes) {
    return MidiWriter().Track(MidiTrack().Tempo(0).EndOfTrack()).Track(notes).Bytes();
}

struct MapCase {
    const char* name;
    std::string file;
    Status status;
    std::vector<float> map; // entries 0 to m; empty when the map must stay untouched
};

std::vector<MapCase> MapCases() {
    return {
        {"five note-ons",
         BeatMapFile({0, 480, 960, 1440, 1920}),
         Status::Read,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"the header length decides where the first track starts",
         WithLongerHeader(BeatMapFile({0, 480, 960, 1440, 1920}), 4),
         Status::Read,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"no note-on at time 0",
         BeatMapFile({480, 960, 1440, 1920}),
         Status::Read,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"chord gives one entry",
         WithNotes(MidiTrack().NoteOn(480).NoteOn(0, 64).NoteOn(480)),
         Status::Read,
         {0.0f, 0.5f, 1.0f}},
        {"velocity 0 and any channel count",
         WithNotes(MidiTrack().NoteOn(240, 60, 0).NoteOn(240, 60, 90, 9)),
         Status::Read,
         {0.0f, 0.5f, 1.0f}},
        // The tempo and text events are skipped, their delta times still count.
        {"meta events skipped, deltas counted",
         WithNotes(MidiTrack()
                       .NoteOn(480)
                       .Tempo(240, 600000)
                       .Meta(240, 0x01, "a text event longer than one byte")
                       .NoteOn(0)
                       .EndOfTrack(960)),
         Status::Read,
         {0.0f, 0.5f, 1.0f}},
        // Only the note-off's status byte is consumed: its key (100) is read as a delta time,
        // its velocity (64) as a status byte of its own. The next note lands at 480 + 100 + 380.
        {"note-off consumes one byte",
         WithNotes(MidiTrack().NoteOn(480).NoteOff(0, 100, 64).NoteOn(380)),
         Status::Read,
         {0.0f, 0.5f, 1.0f}},
        // The third track's tag and length are read as events too: 'M' and 'r' are delta
        // times (77 + 114), 'T', 'k' and the length bytes unknown statuses (deltas 0).
        {"three tracks scanned as one",
         MidiWriter()
             .Track(MidiTrack().Tempo(0))
             .Track(MidiTrack().NoteOn(480).NoteOn(480))
             .Track(MidiTrack().NoteOn(1920 - 960 - 77 - 114))
             .Bytes(),
         Status::Read,
         {0.0f, 0.25f, 0.5f, 1.0f}},
        {"only meta events", WithNotes(MidiTrack().Tempo(0).EndOfTrack(480)), Status::NoBeats, {}},
        {"all note-ons at time 0",
         WithNotes(MidiTrack().NoteOn(0).NoteOn(0, 64)),
         Status::NoBeats,
         {}},
        {"not a MIDI file", "RIFF\0\0\0\0WAVEfmt " + BeatMapFile({0, 480}), Status::Rejected, {}},
        {"first chunk after the header not a track",
         MidiWriter().Tag(1, "MTrX").Track(MidiTrack()).Track(MidiTrack().NoteOn(480)).Bytes(),
         Status::Rejected,
         {}},
        {"second chunk not a track",
         MidiWriter().Tag(2, "XFIH").Track(MidiTrack()).Track(MidiTrack().NoteOn(480)).Bytes(),
         Status::Rejected,
         {}},
        {"one track only",
         MidiWriter().Track(MidiTrack().NoteOn(480)).Bytes(),
         Status::Rejected,
         {}},
        {"empty file", "", Status::Rejected, {}},
    };
}

TEST(BeatMapFile, NoteOnTimesToMapValues) {
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(c.name);
        float map[kMapEntries];
        std::fill(std::begin(map), std::end(map), kUntouched);

        EXPECT_EQ(ReadInto(AsBytes(c.file), map), c.status);
        for (size_t k = 0; k < c.map.size(); ++k)
            EXPECT_EQ(map[k], c.map[k]) << "entry " << k;
        for (size_t k = c.map.size(); k < kMapEntries; ++k)
            ASSERT_EQ(map[k], kUntouched) << "entry " << k << " was written";
    }
}

TEST(BeatMapFile, DistinctTimesBeyondTheTableAreIgnored) {
    MidiTrack notes;
    for (int i = 0; i < 700; ++i)
        notes.NoteOn(1);
    float map[kMapEntries] = {};
    ASSERT_EQ(ReadInto(AsBytes(WithNotes(notes)), map), Status::Read);
    // Times 1 to 511 fill entries 1 to 511; the last kept time is the end of the span.
    EXPECT_EQ(map[511], 1.0f);
    EXPECT_EQ(map[1], float(1.0 / 511.0));
    EXPECT_EQ(map[255], float(255.0 / 511.0));
}

TEST(BeatMapFile, LastNoteOnCutOffBeforeItsDataStillCounts) {
    const std::string whole = WithNotes(MidiTrack().NoteOn(480).NoteOn(480));
    for (size_t cut : {1u, 2u}) {
        SCOPED_TRACE(cut);
        float map[kMapEntries] = {};
        const std::string file = whole.substr(0, whole.size() - cut);
        ASSERT_EQ(ReadInto(AsBytes(file), map), Status::Read);
        EXPECT_EQ(map[1], 0.5f);
        EXPECT_EQ(map[2], 1.0f);
    }
}

// Every length of a small valid file: the header rejects a file cut inside it, a file cut
// inside the events keeps the notes whose status byte it holds, and nothing reads past the
// end (the copy is exactly as long as the cut, for the address sanitizer).
TEST(BeatMapFile, TruncatedAtEveryLength) {
    const std::vector<uint32_t> times = {0, 480, 960, 1440, 1920};
    const std::string whole = BeatMapFile(times);
    const size_t tempoTrack = MidiTrack().Tempo(0).EndOfTrack().Bytes().size();
    const size_t eventsStart = 14 + 8 + tempoTrack + 8;
    size_t lastM = 0;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        float map[kMapEntries];
        std::fill(std::begin(map), std::end(map), kUntouched);
        const Status status = ReadInto(bytes, map);
        if (length < eventsStart) {
            EXPECT_EQ(status, Status::Rejected);
            continue;
        }
        if (status == Status::NoBeats) {
            EXPECT_EQ(lastM, 0u);
            continue;
        }
        ASSERT_EQ(status, Status::Read);
        size_t m = 0;
        while (m < times.size() && map[m] != 1.0f)
            ++m;
        ASSERT_LT(m, times.size());
        for (size_t k = 0; k <= m; ++k)
            EXPECT_EQ(map[k], float(double(times[k]) / times[m])) << "entry " << k;
        EXPECT_EQ(map[m + 1], kUntouched);
        EXPECT_GE(m, lastM);
        lastM = m;
    }
    EXPECT_EQ(lastM, times.size() - 1);
}

TEST(BeatMapFile, ReadBigEndian32StaysInside) {
    const std::vector<uint8_t> bytes = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x01};
    size_t cursor = 0;
    EXPECT_EQ(beatmaps::ReadBigEndian32(cursor, bytes), std::optional<uint32_t>(0x4D546864));
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(beatmaps::ReadBigEndian32(cursor, bytes), std::nullopt);
    EXPECT_EQ(cursor, 4u);
    cursor = 100;
    EXPECT_EQ(beatmaps::ReadBigEndian32(cursor, bytes), std::nullopt);
}

TEST(BeatMapFile, ReadVarLength) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<uint32_t> value;
        size_t cursorAfter;
    };
    const Case cases[] = {
        {{0x00}, 0, 1},
        {{0x7F, 0x55}, 127, 1},
        {{0x83, 0x60}, 480, 2},
        {{0x81, 0x80, 0x00}, 16384, 3},
        // No four-byte limit; the value keeps its low 32 bits.
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1, 6},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF, 5},
        {{0x81}, std::nullopt, 0},
        {{}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        size_t cursor = 0;
        EXPECT_EQ(beatmaps::ReadVarLength(cursor, c.bytes), c.value);
        EXPECT_EQ(cursor, c.cursorAfter);
    }
}

} // namespace
