// The inspector's one line of JSON over a folder of companion files.

#include "hosts/orvex-host/CompanionFilesCommand.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::BeatMapFile;

// What one inspection leaves behind: the returned status and the full text of its two streams.
struct InspectRun {
    int status;
    std::string out, err;
};

// Calls the command in this process with string streams in place of the console, so a test can
// compare each stream exactly.
InspectRun Inspect(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = host::RunInspect(args, out, err);
    return {status, out.str(), err.str()};
}

// Each map's ticks are divided by its last tick: 480 of 1920 gives 0.25, and 640 of 1920 gives
// 0.333333343 as a 32-bit float. The .wav itself is not written here; the command needs only its
// name to find the companion files.
TEST(CompanionFilesCommand, ReportsEveryCompanionFileAndTheTables) {
    testsupport::TempDir dir;
    const std::string xpp = BeatMapFile({0, 480, 960, 1440, 1920});
    const std::string xp2 = BeatMapFile({0, 640, 1920});
    testsupport::WriteFile(dir.File("teen.xpp"), xpp);
    // A valid map that differs from the .xpp. It must be reported as "not tried", because the .mid
    // is passed over once the .xpp has been read.
    testsupport::WriteFile(dir.File("teen.mid"), BeatMapFile({0, 480}));
    testsupport::WriteFile(dir.File("teen.xp2"), xp2);
    // Gives the sound name BOLS, 9000 source bytes, 120 for a top speed of 1.19999993, and the
    // slice order 3, 1.
    testsupport::WriteFile(dir.File("teen.xp3"), "BOLS 9000 120 3 1");
    // The 100 is the scale, followed by index and value pairs: 0 with 0, and 1 with 40. Grid mark
    // 1 thus moves from the .xp2's 0.333333343 to 40/100, printed as 0.400000006.
    testsupport::WriteFile(dir.File("teen.xpa"), "0 100 0 0 1 40");
    const std::string d = dir.Path().string() + "/";

    const InspectRun run = Inspect({d + "teen.wav", "--loops", "2", "--beats", "4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Five source marks bound four slices, and three grid marks bound two steps. Byte counts are
    // the sizes of the files written above, 17 and 14 for the two text files.
    const std::string expected =
        "{\"sound\":\"" + d + "teen.wav\",\"nLoops\":2,\"nLoopCount\":4,\"files\":{" +
        "\"xpp\":{\"path\":\"" + d +
        "teen.xpp\",\"status\":\"read\",\"bytes\":" + std::to_string(xpp.size()) + "}," +
        "\"mid\":{\"path\":\"" + d + "teen.mid\",\"status\":\"not tried\"}," +
        "\"xp2\":{\"path\":\"" + d +
        "teen.xp2\",\"status\":\"read\",\"bytes\":" + std::to_string(xp2.size()) + "}," +
        "\"xp3\":{\"path\":\"" + d + "teen.xp3\",\"status\":\"read\",\"bytes\":17}," +
        "\"xpa\":{\"path\":\"" + d + "teen.xpa\",\"status\":\"read\",\"bytes\":14}}," +
        "\"bSliceOrder\":true," +
        "\"BeatMap\":[0,0.25,0.5,0.75,1],\"AltBeatMap\":[0,0.333333343,1]," +
        "\"SliceOrder\":[3,1],\"nSourceBytes\":9000,\"fMaxSpeed\":1.19999993," +
        "\"m_altSoundFilename\":\"" + d + "BOLS.wav\"," +
        "\"nSnapDivisions\":1,\"fSnapThreshold\":0,\"nAdjustScale\":100,\"nAdjustLast\":1," +
        "\"AdjustIndex\":[0,1],\"AdjustValue\":[0,40]," +
        "\"SliceStarts\":[0,0.25,0.5,0.75,1],\"SliceGrid\":[0,0.400000006,1]," +
        "\"nSourceSlices\":4,\"nGridSteps\":2,\"bVariable\":true}\n";
    // Comparing the whole line fixes the order of the fields, the digits of the floats and the
    // final newline as well as the values.
    EXPECT_EQ(run.out, expected);
}

TEST(CompanionFilesCommand, AbsentAndRejectedFilesAreReported) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("bad.xpp"), "MThx, not a map");
    const std::string d = dir.Path().string() + "/";

    InspectRun run = Inspect({d + "bad.wav"});
    EXPECT_EQ(run.status, 0);
    // A rejected file was read before it was refused, so its 15 bytes are still counted, and the
    // run still ends with status 0.
    EXPECT_NE(run.out.find("\"xpp\":{\"path\":\"" + d +
                           "bad.xpp\",\"status\":\"rejected\","
                           "\"bytes\":15}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"xp2\":{\"path\":\"" + d + "bad.xp2\",\"status\":\"absent\"}"),
              std::string::npos)
        << run.out;

    run = Inspect({d + "nothing.wav"});
    EXPECT_EQ(run.status, 0);
    // The entry just before "mid" is the .xpp's, so this match ties "absent" to that file and no
    // other.
    EXPECT_NE(run.out.find("\"status\":\"absent\"},\"mid\""), std::string::npos) << run.out;
    // With no companion files, the tables describe the sound as one slice from 0 to 1, played in
    // order, with no alternative map.
    EXPECT_NE(run.out.find("\"BeatMap\":[0,1],\"AltBeatMap\":[],\"SliceOrder\":[0]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"bVariable\":false}"), std::string::npos) << run.out;
}

TEST(CompanionFilesCommand, FilesThatAreThereButUnreadableAreToldApart) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.File("s.xpp")); // works as root too
    // Takes over from the unreadable .xpp. Its middle tick, 960 of 1920, puts a mark at 0.5.
    testsupport::WriteFile(dir.File("s.mid"), BeatMapFile({0, 960, 1920}));
    testsupport::WriteFile(dir.File("s.xpa"), "0 100 0 0 1 40");
    const bool asRoot = geteuid() == 0; // root reads through file permissions
    if (!asRoot)
        chmod(dir.File("s.xpa").c_str(), 0);
    const std::string d = dir.Path().string() + "/";

    const InspectRun run = Inspect({d + "s.wav"});
    EXPECT_EQ(run.status, 0);
    // The match stops before the byte count, so it does not depend on the size of the generated
    // map.
    EXPECT_NE(run.out.find("\"files\":{\"xpp\":{\"path\":\"" + d +
                           "s.xpp\",\"status\":\"unreadable\"},\"mid\":{\"path\":\"" + d +
                           "s.mid\",\"status\":\"read\",\"bytes\":"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"xp2\":{\"path\":\"" + d + "s.xp2\",\"status\":\"absent\"}"),
              std::string::npos)
        << run.out;
    if (!asRoot) {
        EXPECT_NE(run.out.find("\"xpa\":{\"path\":\"" + d + "s.xpa\",\"status\":\"unreadable\"}"),
                  std::string::npos)
            << run.out;
        // The adjustment is not applied: the grid is the map's.
        EXPECT_NE(run.out.find("\"nAdjustScale\":0"), std::string::npos) << run.out;
        // Had the .xpa been read, its 40 of 100 would have moved the middle mark to 0.4.
        EXPECT_NE(run.out.find("\"SliceGrid\":[0,0.5,1]"), std::string::npos) << run.out;
    }
}

TEST(CompanionFilesCommand, LoopsAndBeatsEnterTheSnapGrid) {
    testsupport::TempDir dir;
    // The second beat lies at 7/32 of the pass: on a division of 2 x 16 beats, off one of 2 x 4.
    testsupport::WriteFile(dir.File("s.xpp"), BeatMapFile({0, 420, 960, 1440, 1920}));
    testsupport::WriteFile(dir.File("s.xpa"), "1 2 1");
    const std::string sound = dir.File("s.wav");
    // Without options the grid has 32 divisions. 420/1920 is 0.21875, exactly 7/32, so the mark
    // stays where it is.
    EXPECT_NE(Inspect({sound}).out.find("\"SliceGrid\":[0,0.21875,0.5,0.75,1]"), std::string::npos);
    // Four beats leave 8 divisions. 0.21875 falls between 1/8 and 2/8 and comes out at 1/8,
    // although 2/8 is nearer; the end mark comes out at 7/8.
    EXPECT_NE(Inspect({sound, "--beats", "4"}).out.find("\"SliceGrid\":[0,0.125,0.5,0.75,0.875]"),
              std::string::npos);
}

TEST(CompanionFilesCommand, ShortSoundNamesAndBytesAboveAscii) {
    // A load stops before the companion files when the URL is shorter than four characters.
    const InspectRun shortName = Inspect({"ab"});
    EXPECT_EQ(shortName.status, 0);
    EXPECT_NE(shortName.out.find("\"xpp\":{\"path\":\"\",\"status\":\"not tried\"}"),
              std::string::npos)
        << shortName.out;
    // No entry may say "absent", since that would mean a companion file had been looked for.
    EXPECT_EQ(shortName.out.find("\"absent\""), std::string::npos) << shortName.out;

    // Bytes of 0x80 and above are written as Latin-1 escapes: the line stays valid JSON.
    const InspectRun latin = Inspect({"/nowhere/r\xE9p.wav"});
    EXPECT_NE(latin.out.find("\"sound\":\"/nowhere/r\\u00e9p.wav\""), std::string::npos)
        << latin.out;
}

// The cases cover a missing sound, an option without its value, a value that is no number or is
// too large, a second sound and an unknown option.
TEST(CompanionFilesCommand, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--loops", "2"},
        {"a.wav", "--loops"},
        {"a.wav", "--beats", "x"},
        {"a.wav", "--beats", "40000"},
        {"a.wav", "b.wav"},
        {"a.wav", "--speed", "1"},
    };
    for (const auto& args : cases) {
        // Names the arguments in a failure message, as the checks below are the same for every
        // case.
        SCOPED_TRACE(testing::PrintToString(args));
        const InspectRun run = Inspect(args);
        // Status 2 marks a command line that was not understood; absent or rejected companion
        // files leave it at 0.
        EXPECT_EQ(run.status, 2);
        // Standard output stays empty, so a program reading the JSON never gets part of a line.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: orvex-host inspect SOUND"), std::string::npos);
    }
}

} // namespace
