// Sa as a note: reading notes, the key between two Sas, and how the status writes the Sa heard.

#include "hosts/orvex-host/SaNote.h"
#include "hosts/orvex-host/SoundNotesFile.h"

#include <gtest/gtest.h>

namespace {

using host::Note;

// Letters are read in either case (`db` gives 1), and at most one accidental and one octave digit
// may follow. A note without a digit has an empty octave, which is a different thing from octave
// 0.
TEST(SaNoteTest, NotesAreReadWithSharpsFlatsAndOctaves) {
    struct Case {
        const char* text;
        std::optional<int> semitone, octave;
    };
    // An accidental can carry a note over the octave line, which lies between B and C. Cb4 is one
    // semitone below C4, so it reads as 11 in octave 3, and B#3 reads as 0 in octave 4. An empty
    // semitone marks text that must be refused.
    const Case cases[] = {
        {"C", 0, std::nullopt},
        {"C#", 1, std::nullopt},
        {"db", 1, std::nullopt},
        {"B", 11, std::nullopt},
        {"C#3", 1, 3},
        {"A4", 9, 4},
        {"Cb4", 11, 3},
        {"B#3", 0, 4},
        {"H", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"C##", std::nullopt, std::nullopt},
        {"C10", std::nullopt, std::nullopt},
        {"D-1", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto note = host::ParseNote(c.text);
        // Once this holds, a note that was read has an expected semitone too, so the dereference
        // below cannot meet an empty optional.
        ASSERT_EQ(note.has_value(), c.semitone.has_value()) << c.text;
        if (!note)
            continue;
        EXPECT_EQ(note->semitone, *c.semitone) << c.text;
        EXPECT_EQ(note->octave, c.octave) << c.text;
    }
}

TEST(SaNoteTest, TheKeyTakesTheNearestWayUnlessBothOctavesAreGiven) {
    struct Case {
        const char* recorded;
        const char* wanted;
        int cents;
    };
    // C# to G# is seven semitones up or five down, so the shorter way gives -500. C# to G is six
    // either way, and the tie goes up. With both octaves given the distance is taken in full: C#3
    // to D4 is 13 semitones, 1300 cents.
    const Case cases[] = {
        {"C#", "D", 100},      {"C#", "C", -100}, {"C#", "C#", 0},  {"C#", "G", 600},
        {"C#", "G#", -500},    {"C#", "B", -200}, {"B", "C#", 200}, {"C#3", "D4", 1300},
        {"C#4", "C#3", -1200}, {"C#3", "D", 100}, // one octave alone: the nearest way
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::CentsBetween(*host::ParseNote(c.recorded), *host::ParseNote(c.wanted)),
                  c.cents)
            << c.recorded << " to " << c.wanted;
}

TEST(SaNoteTest, TheStatusNamesTheNearestSaAndTheCentsOffIt) {
    const Note cSharp = *host::ParseNote("C#");
    // A whole number of semitones is shown in brackets as the shift from the recorded Sa;
    // otherwise the figure is what is left over from the nearest note. For -1140 the nearest
    // semitone is -1100, eleven below C#, which is D, and -40 remains.
    const std::pair<int, const char*> cases[] = {
        {0, "Sa C# (0 cents)"},        {100, "Sa D (+100 cents)"}, {-200, "Sa B (-200 cents)"},
        {90, "Sa D -10 cents"},        {40, "Sa C# +40 cents"},    {-1140, "Sa D -40 cents"},
        {1200, "Sa C# (+1200 cents)"},
    };
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(host::SaText(cSharp, cents), text) << cents;
}

TEST(SoundNotesFileTest, TalaAndSaAreReadAndWhatDoesNotReadIsTold) {
    const host::SoundNotes notes = host::ParseSoundNotes("# lesson 3\n"
                                                         "tala  jhaptaal\r\n"
                                                         "\n"
                                                         "sa D#\n"
                                                         "speed 2\n"
                                                         "sa\n");
    EXPECT_EQ(notes.tala, host::FindTala("jhaptaal"));
    // The unreadable line also takes away the D# read two lines earlier.
    EXPECT_FALSE(notes.sa) << "the last sa line did not read";
    ASSERT_EQ(notes.problems.size(), 2u);
    EXPECT_EQ(notes.problems[0], "line 5: unknown key speed");
    EXPECT_NE(notes.problems[1].find("line 6: sa takes a note"), std::string::npos);

    // Every truncation of a valid file reads as far as it goes, never more.
    const std::string whole = "tala rupak\nsa G\n";
    // `tala rupak` is complete at 10 characters and `sa G` at 15, so neither line needs its
    // newline to be read. The loop includes n equal to the size, the whole file.
    for (size_t n = 0; n <= whole.size(); ++n) {
        const host::SoundNotes part = host::ParseSoundNotes(whole.substr(0, n));
        EXPECT_EQ(part.tala != nullptr, n >= 10) << n;
        EXPECT_EQ(part.sa.has_value(), n >= 15) << n;
    }
    EXPECT_EQ(host::SoundNotesPath("demo/teentaal.wav"), "demo/teentaal.orvex");
    // The dot in a folder name is no extension, so here the ending is added and nothing is
    // replaced.
    EXPECT_EQ(host::SoundNotesPath("a.b/lesson"), "a.b/lesson.orvex");
}

} // namespace
