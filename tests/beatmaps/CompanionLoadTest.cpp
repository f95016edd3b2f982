// The load of the companion files over bytes, the files given in memory: which file is used,
// what each leaves of the tables a previous load filled, and what the report says.

#include "beatmaps/CompanionLoad.h"
#include "tests/support/MidiWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using beatmaps::ReadStatus;

// Ends with the dot, because the loader appends the bare extension to it: this plus "xpp" is
// /music/teen.xpp.
constexpr const char* kBase = "/music/teen.";

// Files by name; a name given without bytes is there but unreadable.
struct Folder {
    std::map<std::string, std::string> files;
    // Only the key counts: a path listed here is unreadable whatever its bool says.
    std::map<std::string, bool> unreadable;

    // Stands in for the disk as the function the loader calls to open a path. The unreadable list
    // is asked first and wins over files. A path in neither gives a default CompanionFile, which
    // the cases below expect to be reported as Absent.
    beatmaps::CompanionFile operator()(const std::string& path) const {
        beatmaps::CompanionFile found;
        if (unreadable.count(path)) {
            found.status = ReadStatus::Unreadable;
        } else if (const auto it = files.find(path); it != files.end()) {
            found.status = ReadStatus::Read;
            found.bytes.assign(it->second.begin(), it->second.end());
            // The length is a field of its own beside the bytes and has to be set with them, or
            // the two would disagree.
            found.length = it->second.size();
        }
        return found;
    }
};

std::string Map(std::initializer_list<uint32_t> times) {
    return testsupport::BeatMapFile(times);
}

// What a previous load left: every map entry 0.5, the order reversed, a slice order in force.
beatmaps::CompanionTables Previous() {
    beatmaps::CompanionTables t;
    // 0.5 has an exact float form, so kept entries can be compared with EXPECT_EQ.
    t.BeatMap.fill(0.5f);
    t.AltBeatMap.fill(0.5f);
    for (size_t k = 0; k < t.SliceOrder.size(); ++k)
        t.SliceOrder[k] = uint16_t(511 - k);
    t.bSliceOrder = true;
    t.nSourceBytes = 1234;
    // No order file below gives a cap of 80, so 0.8 after a load means that the cap was left
    // alone.
    t.fMaxSpeed = 0.8f;
    t.altSoundFilename = "/music/teen.wav";
    return t;
}

TEST(CompanionLoad, TheFilesLookedForAndWhatEachLeaves) {
    // One row gives the folder, the four lookup results and the state of the tables afterwards.
    // Single entries stand for whole tables: BeatMap[1] shows the map that was used, BeatMap[3]
    // what lies beyond its end.
    struct Case {
        const char* name;
        Folder folder;
        ReadStatus xpp, mid, xp2, xp3;
        float beat1;         // BeatMap[1] after the load
        float beat3;         // BeatMap[3]: a two-beat map leaves the previous entry
        bool orderReset;     // SliceOrder is identity again
        bool sliceOrder;     // bSliceOrder after the load
        float maxSpeed;      // fMaxSpeed after the load
        int64_t sourceBytes; // nSourceBytes after the load
        const char* stream;  // the file streamed
    };
    const std::string xpp = std::string(kBase) + "xpp";
    const std::string mid = std::string(kBase) + "mid";
    const std::string xp2 = std::string(kBase) + "xp2";
    const std::string xp3 = std::string(kBase) + "xp3";
    // Map({0, 120, 480}) gives 0, 0.25, 1, so BeatMap[1] is 0.25 and BeatMap[3] keeps 0.5. "Other
    // 9000 125 1 0" gives the stream Other.wav, 9000 source bytes, the cap 1.25 and the order 1,
    // 0. An unreadable xpp lets mid be tried, just as an absent one does.
    const Case cases[] = {
        {"the primary map",
         {{{xpp, Map({0, 120, 480})}}, {}},
         ReadStatus::Read,
         ReadStatus::NotTried,
         ReadStatus::Absent,
         ReadStatus::NotTried,
         0.25f,
         0.5f,
         true,
         false,
         0.8f,
         0,
         "/music/teen.wav"},
        {"the MIDI map when there is no primary one",
         {{{mid, Map({0, 240, 480})}}, {}},
         ReadStatus::Absent,
         ReadStatus::Read,
         ReadStatus::Absent,
         ReadStatus::NotTried,
         0.5f,
         0.5f,
         true,
         false,
         0.8f,
         0,
         "/music/teen.wav"},
        {"a primary map without beats counts as absent",
         {{{xpp, Map({0})}, {mid, Map({0, 120, 480})}}, {}},
         ReadStatus::NoBeats,
         ReadStatus::Read,
         ReadStatus::Absent,
         ReadStatus::NotTried,
         0.25f,
         0.5f,
         true,
         false,
         0.8f,
         0,
         "/music/teen.wav"},
        {"no map: one slice over the sound, the order as it was",
         {{}, {{xpp, true}}},
         ReadStatus::Unreadable,
         ReadStatus::Absent,
         ReadStatus::NotTried,
         ReadStatus::NotTried,
         1.0f,
         0.5f,
         false,
         true,
         0.8f,
         0,
         "/music/teen.wav"},
        {"an order file naming another sound, its span and a cap",
         {{{xpp, Map({0, 120, 480})}, {xp2, Map({0, 240, 480})}, {xp3, "Other 9000 125 1 0"}}, {}},
         ReadStatus::Read,
         ReadStatus::NotTried,
         ReadStatus::Read,
         ReadStatus::Read,
         0.25f,
         0.5f,
         false,
         true,
         1.25f,
         9000,
         "/music/Other.wav"},
        {"an unreadable order file",
         {{{xpp, Map({0, 120, 480})}, {xp2, Map({0, 240, 480})}}, {{xp3, true}}},
         ReadStatus::Read,
         ReadStatus::NotTried,
         ReadStatus::Read,
         ReadStatus::Unreadable,
         0.25f,
         0.5f,
         true,
         false,
         0.8f,
         0,
         "/music/teen.wav"},
    };
    for (const Case& k : cases) {
        // Fresh tables for each row, since a load deliberately keeps part of what it finds and
        // rows would otherwise depend on their order.
        beatmaps::CompanionTables t = Previous();
        beatmaps::CompanionReport report;
        beatmaps::LoadCompanionFiles(kBase, k.folder, t, report);
        EXPECT_EQ(report.xpp.status, k.xpp) << k.name;
        EXPECT_EQ(report.mid.status, k.mid) << k.name;
        EXPECT_EQ(report.xp2.status, k.xp2) << k.name;
        EXPECT_EQ(report.xp3.status, k.xp3) << k.name;
        EXPECT_EQ(report.xp3.path, xp3) << k.name;
        // Entry 0 is written in every row, even without a map: it held 0.5 before and must be 0
        // now.
        EXPECT_EQ(t.BeatMap[0], 0.0f) << k.name;
        EXPECT_EQ(t.BeatMap[1], k.beat1) << k.name;
        EXPECT_EQ(t.BeatMap[3], k.beat3) << k.name;
        // Three outcomes for entry 5: identity gives 5, an order file with two slices leaves 0
        // behind them, and an untouched table still has 511 - 5 = 506.
        EXPECT_EQ(t.SliceOrder[5], k.orderReset ? 5 : (k.xp3 == ReadStatus::Read ? 0 : 506))
            << k.name;
        // Without a primary map the flag stays true from the load before. With one it is cleared,
        // and only an order file that was read sets it again.
        EXPECT_EQ(t.bSliceOrder, k.sliceOrder) << k.name;
        EXPECT_EQ(t.fMaxSpeed, k.maxSpeed) << k.name;
        EXPECT_EQ(t.nSourceBytes, k.sourceBytes) << k.name;
        EXPECT_EQ(t.altSoundFilename, k.stream) << k.name;
    }
}

TEST(CompanionLoad, TheAdjustmentFileGivesOnlyTheValuesItHas) {
    const std::string xpa = std::string(kBase) + "xpa";
    beatmaps::CompanionTables t = Previous();
    // Neither 7 nor the 9 below is a default or a value in the file, so each check can tell kept
    // from reset from read.
    t.adjustment.AdjustValue.fill(7.0f);
    t.adjustment.nSnapDivisions = 9;
    beatmaps::CompanionReport report;
    beatmaps::LoadAdjustmentFile(kBase, Folder{}, t, report);
    EXPECT_EQ(report.xpa.status, ReadStatus::Absent);
    EXPECT_EQ(report.xpa.path, xpa);
    EXPECT_EQ(t.adjustment.nSnapDivisions, 1) << "back to the default without a file";
    EXPECT_EQ(t.adjustment.AdjustValue[0], 7.0f) << "values stay as the last load left them";

    // The second call works on the same tables, so the 7s must now survive a file that was read as
    // well as one that was absent.
    const Folder folder{{{xpa, "1 4 1"}}, {}};
    beatmaps::LoadAdjustmentFile(kBase, folder, t, report);
    EXPECT_EQ(report.xpa.status, ReadStatus::Read);
    // Five is the length of "1 4 1", spaces included.
    EXPECT_EQ(report.xpa.bytes, 5u);
    // Taken from the second number of the file; the default would be 1.
    EXPECT_EQ(t.adjustment.nSnapDivisions, 4);
    EXPECT_EQ(t.adjustment.AdjustValue[0], 7.0f) << "a snap file gives no values";
}

// The whole load as one value: the sound to open, the slice tables built from what was read
// (over the grid the previous load left), and which files were tried.
TEST(CompanionLoad, OneLoadGivesTheReadingsTheTablesAndTheSoundToOpen) {
    const std::string xpp = std::string(kBase) + "xpp";
    const std::string xp2 = std::string(kBase) + "xp2";
    const std::string xp3 = std::string(kBase) + "xp3";
    const std::string url = std::string(kBase) + "wav";
    struct Case {
        const char* name;
        Folder folder;
        const char* sound;
        // Boundaries, not steps: n slices need n + 1 entries, from 0 to 1.
        std::vector<float> starts, grid;
        int variable;
    };
    // In the last row the two maps have separate roles: xpp cuts the sound into four slices, while
    // xp2 lays out two steps on the grid, one for each entry of the order 1 0. Without xp2 the
    // grid repeats the slice starts.
    const Case cases[] = {
        {"no companion files: one step over the sound", {}, "/music/teen.wav", {0, 1}, {0, 1}, 0},
        {"quarters",
         {{{xpp, Map({0, 120, 240, 360, 480})}}, {}},
         "/music/teen.wav",
         {0, 0.25f, 0.5f, 0.75f, 1},
         {0, 0.25f, 0.5f, 0.75f, 1},
         1},
        {"a slice order times the steps by the second map and names the sound",
         {{{xpp, Map({0, 120, 240, 360, 480})},
           {xp2, Map({0, 240, 480})},
           {xp3, "Other 9000 100 1 0"}},
          {}},
         "/music/Other.wav",
         {0, 0.25f, 0.5f, 0.75f, 1},
         {0, 0.5f, 1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beatmaps::SoundLoad previous = beatmaps::NothingLoaded();
        // A value no file supplies, so finding it again after the load shows that it was carried
        // over from the previous one.
        previous.tables.nLoopBytes = 4321;
        const beatmaps::SoundLoad load = beatmaps::LoadSound(url, 1, 16, previous, c.folder);
        EXPECT_EQ(load.readings.altSoundFilename, c.sound);
        // No folder here holds an xpa file, yet its path is reported: the adjustment file is part
        // of every such load.
        EXPECT_EQ(load.report.xpa.path, std::string(kBase) + "xpa");
        // Asserted, because the loops below take their length from the expected lists and would
        // compare stale entries if the counts differed.
        ASSERT_EQ(load.tables.nSourceSlices + 1u, c.starts.size());
        ASSERT_EQ(load.tables.nGridSteps + 1u, c.grid.size());
        for (size_t k = 0; k < c.starts.size(); ++k)
            EXPECT_EQ(load.tables.SliceStarts[k], c.starts[k]) << "entry " << k;
        for (size_t k = 0; k < c.grid.size(); ++k)
            EXPECT_FLOAT_EQ(load.tables.SliceGrid[k], c.grid[k]) << "entry " << k;
        // Set as soon as a map was read, even if its steps are equal as in the quarters case; 0
        // only for the sound without files.
        EXPECT_EQ(load.tables.bVariable, c.variable);
        EXPECT_EQ(load.tables.bSliceOrder, load.readings.bSliceOrder ? 1 : 0);
        // The whole table is compared, so entries past the order in force must be carried over
        // too.
        EXPECT_EQ(load.tables.SliceOrder, load.readings.SliceOrder);
        EXPECT_EQ(load.tables.nLoopBytes, 4321) << "the stream's length is not the files'";
    }
}

// Three characters are still too few: "a.w" and "wav" would leave nothing in front of the
// extension, so no file may be opened for them.
TEST(CompanionLoad, AUrlTooShortForAnExtensionReadsNothing) {
    for (const char* url : {"", "a", "a.w", "wav"}) {
        SCOPED_TRACE(url);
        // Counts the calls through the captured reference. The statuses alone couldn't show that a
        // file was asked for and not found.
        int opened = 0;
        const auto open = [&](const std::string&) {
            ++opened;
            return beatmaps::CompanionFile{};
        };
        beatmaps::SoundLoad expected = beatmaps::NothingLoaded();
        const beatmaps::SoundLoad load =
            beatmaps::LoadSound(url, 1, 16, beatmaps::NothingLoaded(), open);
        EXPECT_EQ(opened, 0);
        // The one difference from an empty load: the URL is still handed on as the sound to open,
        // even when it is empty.
        expected.readings.altSoundFilename = url;
        // Compares the load as a whole, so any table or report entry touched on this path fails
        // the test.
        EXPECT_TRUE(load == expected);
    }
}

} // namespace
