// N in the practice window: the next sound of the folder, of the same tala when there is one.

#include "hosts/orvex-host/SoundFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundFolderTest, NextSoundKeepsTheTalaAndGoesRound) {
    testsupport::TempDir dir;
    // keherwa is an MP3 only: it is offered under its WAV's name, which a load expands.
    for (const char* name : {"teentaal.wav", "teentaal-variation.wav", "teentaal-variation.xpp",
                             "teentaal-uneven.wav", "rupak.wav", "keherwa.mp3", "notes.txt"})
        testsupport::WriteFile(dir.File(name), "x");
    struct Case {
        const char* from;
        const char* next;
    };
    const Case cases[] = {
        {"teentaal.wav", "teentaal-uneven.wav"},
        {"teentaal-uneven.wav", "teentaal-variation.wav"},
        {"teentaal-variation.wav", "teentaal.wav"}, // round to the first teentaal
        {"rupak.wav", "teentaal.wav"},              // the only rupak: any next sound, by name
        {"keherwa.wav", "rupak.wav"},
        {"sound.wav", "teentaal.wav"}, // no tala: the next name after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::NextSoundInFolder(dir.File(c.from)), dir.File(c.next)) << c.from;
}

TEST(SoundFolderTest, ASoundAloneOrAMissingFolderStays) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("teentaal.wav"), "x");
    EXPECT_EQ(host::NextSoundInFolder(dir.File("teentaal.wav")), dir.File("teentaal.wav"));
    EXPECT_EQ(host::NextSoundInFolder(dir.File("none/teentaal.wav")),
              dir.File("none/teentaal.wav"));
}

} // namespace
