// The MIDI form of a drafted beat map: what the control's reader makes of it, and a header and
// tempo that say the sound's own tempo within what MIDI can hold.

#include "hosts/orvex-host/MidiBeatMapWriter.h"
#include "hosts/orvex-host/BeatMapReadBack.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// The reader runs on a control, which reads the shared setting.
class MidiBeatMapWriterTest : public testsupport::IsolatedDataHome {};

TEST_F(MidiBeatMapWriterTest, TheReaderGetsTheBeatsAndASequencerTheTempo) {
    struct Case {
        const char* name;
        uint32_t rate;
        double bpm;
        int64_t frames;
        int64_t framesPerTick;
    } cases[] = {
        {"a beat fits the header's ticks", 44100, 120, 900000, 1},
        {"a slow beat counts in half beats", 44100, 50, 900000, 1},
        {"a very slow beat counts in quarter beats", 48000, 30, 2000000, 1},
        {"a sound longer than four-byte delta times", 44100, 60, 300000000, 2},
    };
    for (const Case& c : cases) {
        const double beat = 60.0 * c.rate / c.bpm;
        std::vector<int64_t> notes;
        for (int k = 0; k < 8; ++k)
            notes.push_back(std::llround(k * beat) + (k % 3)); // off the grid by a frame or two
        notes.push_back(c.frames);
        const std::string bytes = host::MidiBeatMapBytes(notes, c.rate, c.bpm, 4);

        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto map = host::ReadBeatMapAsControl({data, bytes.size()});
        ASSERT_TRUE(map) << c.name;
        ASSERT_EQ(map->size(), notes.size()) << c.name;
        for (size_t k = 0; k < notes.size(); ++k)
            EXPECT_NEAR(double((*map)[k]) * double(c.frames), double(notes[k]),
                        double(c.framesPerTick) + double(c.frames) * 1e-7)
                << c.name << ": note " << k;

        ASSERT_EQ(bytes.substr(0, 4), "MThd") << c.name;
        const uint32_t ticksPerQuarter = BigEndian(bytes, 12, 2);
        EXPECT_GT(ticksPerQuarter, 0u) << c.name;
        EXPECT_LE(ticksPerQuarter, 0x7FFFu) << c.name;
        const size_t tempoAt = bytes.find("\xFF\x51\x03");
        ASSERT_NE(tempoAt, std::string::npos) << c.name;
        const uint32_t tempo = BigEndian(bytes, tempoAt + 3, 3);
        // A tick lasts its frames, and a quarter note is the beat or a power-of-two part of it.
        EXPECT_NEAR(double(tempo) / ticksPerQuarter, 1e6 * double(c.framesPerTick) / c.rate,
                    1e-3 * 1e6 / c.rate)
            << c.name;
        const double quartersPerBeat = 60e6 / tempo / c.bpm;
        EXPECT_NEAR(quartersPerBeat, std::exp2(std::round(std::log2(quartersPerBeat))), 1e-3)
            << c.name;
    }
}

} // namespace
