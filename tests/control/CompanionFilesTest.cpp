// Which companion files a load tries, in which order, and what it leaves of the sound before.

#include "tests/control/LoadTables.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using beatmapstest::LoadTables;
using beatmapstest::Prefix;
using testsupport::BeatMapFile;
using testsupport::MidiTrack;
using testsupport::MidiWriter;
using Status = COrvexCtrl::CompanionStatus;

// Each tick is divided by the last one, so 480 of 1920 becomes 0.25. The three maps differ in
// length and spacing, which lets a test tell from the table which file was read.
const std::string kQuarters = BeatMapFile({0, 480, 960, 1440, 1920}); // 0 .25 .5 .75 1
const std::string kThirds = BeatMapFile({0, 640, 1280, 1920});        // 0 1/3 2/3 1
const std::string kHalves = BeatMapFile({0, 960, 1920});              // 0 .5 1
// Both ticks are 0, so the map has no length to divide by, and the reader reports it as having no
// beats.
const std::string kNoBeats = BeatMapFile({0, 0});
// A MIDI file must begin with MThd. Only these four bytes are replaced, so the file is rejected
// for its header and for nothing else.
const std::string kBadHeader = "MThx" + kQuarters.substr(4);
// There is no name here, so the 90 is the speed cap of 0.9 and the rest are steps. The byte count
// and the sound's file name are not touched.
const std::string kOrder = "90 2 1 0";

// The state a previous sound left, recognisable in every table.
void LeaveAPreviousSound(COrvexCtrl& ctrl) {
    // Each table gets its own pattern: entry 3 is 0.003 in BeatMap, 0.006 in AltBeatMap and 508 in
    // SliceOrder. The order runs backwards so that it cannot be taken for the identity.
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
        ctrl.BeatMap[k] = 0.001f * float(k);
        ctrl.AltBeatMap[k] = 0.002f * float(k);
        ctrl.SliceOrder[k] = uint16_t(511 - k);
    }
    // Neither value may survive a load without an order file: the flag is cleared before the files
    // are read, and the byte count by the reading itself.
    ctrl.bSliceOrder = 1;
    ctrl.nSourceBytes = 1234;
}

// Previous is expected when no primary map was accepted or rejected, Identity when there was one
// but no order file was read, and FromFile when xp3 was read.
enum class Order { Previous, Identity, FromFile };
// Only an xp2 file with beats replaces the alternative map; a missing, empty or rejected one
// leaves the previous sound's.
enum class Alt { Previous, Thirds };

struct LookupCase {
    const char* name;
    std::map<std::string, std::string> files; // extension -> contents
    // NotTried differs from Absent: the lookup ended before it came to that file, even if the file
    // exists.
    Status xpp, mid, xp2, xp3;
    std::vector<float> beatMap; // entries from 0; entries after keep the previous sound's
    Alt alt;
    Order order;
    BOOL bSliceOrder;
};

// The files form a chain. The mid file is tried only if xpp is absent or has no beats, xp2 only
// after a primary map, and xp3 only after xp2. A rejected file counts as present and lets the
// chain go on, while one without beats stops it or falls through to mid. With no primary map at
// all, entries 0 and 1 become 0 and 1, a single step over the whole sound.
std::vector<LookupCase> LookupCases() {
    const Status R = Status::Read, A = Status::Absent, N = Status::NotTried;
    const float p2 = 0.002f, p3 = 0.003f; // previous BeatMap entries 2 and 3
    return {
        {"no companion files",
         {},
         A,
         A,
         N,
         N,
         {0.0f, 1.0f, p2, p3},
         Alt::Previous,
         Order::Previous,
         0},
        {"xpp and mid: only xpp",
         {{"xpp", kQuarters}, {"mid", kHalves}},
         R,
         N,
         A,
         N,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
         Alt::Previous,
         Order::Identity,
         0},
        {"mid alone is the primary map",
         {{"mid", kHalves}},
         A,
         R,
         A,
         N,
         {0.0f, 0.5f, 1.0f, p3},
         Alt::Previous,
         Order::Identity,
         0},
        {"xp2 and xp3 without a primary map",
         {{"xp2", kThirds}, {"xp3", kOrder}},
         A,
         A,
         N,
         N,
         {0.0f, 1.0f, p2},
         Alt::Previous,
         Order::Previous,
         0},
        {"xp3 without xp2",
         {{"xpp", kHalves}, {"xp3", kOrder}},
         R,
         N,
         A,
         N,
         {0.0f, 0.5f, 1.0f},
         Alt::Previous,
         Order::Identity,
         0},
        {"all of them",
         {{"xpp", kHalves}, {"xp2", kThirds}, {"xp3", kOrder}},
         R,
         N,
         R,
         R,
         {0.0f, 0.5f, 1.0f},
         Alt::Thirds,
         Order::FromFile,
         1},
        // A map without beats counts as absent: the mid file is tried.
        {"xpp without beats, then mid",
         {{"xpp", kNoBeats}, {"mid", kHalves}},
         Status::NoBeats,
         R,
         A,
         N,
         {0.0f, 0.5f, 1.0f},
         Alt::Previous,
         Order::Identity,
         0},
        {"only maps without beats",
         {{"xpp", kNoBeats}, {"mid", kNoBeats}, {"xp2", kThirds}},
         Status::NoBeats,
         Status::NoBeats,
         N,
         N,
         {0.0f, 1.0f, p2},
         Alt::Previous,
         Order::Previous,
         0},
        // A rejected xpp counts as read: mid is not tried, the map keeps all but entry 0.
        {"rejected xpp",
         {{"xpp", kBadHeader}, {"mid", kHalves}, {"xp2", kThirds}},
         Status::Rejected,
         N,
         R,
         A,
         {0.0f, 0.001f, p2, p3},
         Alt::Thirds,
         Order::Identity,
         0},
        {"xp2 without beats: no xp3",
         {{"xpp", kHalves}, {"xp2", kNoBeats}, {"xp3", kOrder}},
         R,
         N,
         Status::NoBeats,
         N,
         {0.0f, 0.5f, 1.0f},
         Alt::Previous,
         Order::Identity,
         0},
        {"rejected xp2: xp3 still read",
         {{"xpp", kHalves}, {"xp2", kBadHeader}, {"xp3", kOrder}},
         R,
         N,
         Status::Rejected,
         R,
         {0.0f, 0.5f, 1.0f},
         Alt::Previous,
         Order::FromFile,
         1},
    };
}

TEST(CompanionFiles, LookupOrderAndWhatIsKept) {
    for (const LookupCase& c : LookupCases()) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the files of one case from being found by the next.
        testsupport::TempDir dir;
        for (const auto& [extension, contents] : c.files)
            testsupport::WriteFile(dir.File("teen." + extension), contents);
        auto ctrl = std::make_unique<COrvexCtrl>();
        LeaveAPreviousSound(*ctrl);

        // ReadCompanionFiles is called directly here, so the test clears the flag itself, as
        // LoadTables does. A 1 afterwards can then only come from this load's xp3.
        ctrl->bSliceOrder = 0;
        ctrl->strURL = dir.File("teen.wav");
        ctrl->ReadCompanionFiles();

        const COrvexCtrl::CompanionReport& r = ctrl->companionReport;
        EXPECT_EQ(r.xpp.status, c.xpp);
        EXPECT_EQ(r.mid.status, c.mid);
        EXPECT_EQ(r.xp2.status, c.xp2);
        EXPECT_EQ(r.xp3.status, c.xp3);
        // The paths are filled in for every case, also where xp3 was never tried.
        EXPECT_EQ(r.xpp.path, dir.File("teen.xpp"));
        EXPECT_EQ(r.xp3.path, dir.File("teen.xp3"));
        // The 1234 left before is gone even when there are no companion files, and kOrder has no
        // byte count to put in its place.
        EXPECT_EQ(ctrl->nSourceBytes, 0);
        for (size_t k = 0; k < c.beatMap.size(); ++k)
            EXPECT_FLOAT_EQ(ctrl->BeatMap[k], c.beatMap[k]) << "BeatMap entry " << k;
        // No map here has anywhere near 512 entries, so the last one still holds 0.001 times 511.
        EXPECT_FLOAT_EQ(ctrl->BeatMap[511], 0.511f) << "stale entries are kept";

        // Entry 3 tells the two apart: the thirds end there with 1, while the previous sound had
        // 0.006.
        if (c.alt == Alt::Thirds)
            EXPECT_EQ(Prefix(ctrl->AltBeatMap, 4),
                      (std::vector<float>{0.0f, float(640.0 / 1920), float(1280.0 / 1920), 1.0f}));
        else
            EXPECT_EQ(ctrl->AltBeatMap[3], 0.006f);

        // The two end entries are enough to tell a kept order from a reset one, since 511 and 0
        // change places between them.
        switch (c.order) {
        case Order::Previous:
            EXPECT_EQ(ctrl->SliceOrder[0], 511);
            EXPECT_EQ(ctrl->SliceOrder[511], 0);
            break;
        case Order::Identity:
            EXPECT_EQ(ctrl->SliceOrder[0], 0);
            EXPECT_EQ(ctrl->SliceOrder[511], 511);
            break;
        case Order::FromFile:
            // The fourth entry is 0 although the file gives three steps: reading an order replaces
            // the whole table, so neither 508 from the previous sound nor 3 from the identity
            // shows through.
            EXPECT_EQ(Prefix(ctrl->SliceOrder, 4), (std::vector<uint16_t>{2, 1, 0, 0}));
            EXPECT_FLOAT_EQ(ctrl->fMaxSpeed, 0.9f);
            break;
        }
        EXPECT_EQ(ctrl->bSliceOrder, c.bSliceOrder);
    }
}

// Three loads one after the other: what each leaves for the next.
TEST(CompanionFiles, SuccessiveLoadsKeepWhatTheyDoNotRewrite) {
    // One control loads a, b and c in turn. The first has every table file, the second none and
    // the third only a primary map, so each table's survival or reset can be followed from load to
    // load.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.xpp"), kQuarters);
    testsupport::WriteFile(dir.File("a.xp2"), kThirds);
    // The name comes first here, so 900 is the byte count, 120 the cap and 2 1 0 the steps.
    testsupport::WriteFile(dir.File("a.xp3"), "BOLS 900 120 2 1 0");
    testsupport::WriteFile(dir.File("c.xpp"), kHalves);
    auto ctrl = std::make_unique<COrvexCtrl>();

    LoadTables(*ctrl, dir.File("a.wav"));
    // LoadTables first stores the URL here, and the name in xp3 then replaces its last part,
    // keeping the folder.
    EXPECT_EQ(ctrl->m_altSoundFilename, dir.File("BOLS.wav"));
    EXPECT_EQ(ctrl->nSourceBytes, 900);
    EXPECT_EQ(ctrl->bSliceOrder, 1);

    LoadTables(*ctrl, dir.File("b.wav")); // no companion files at all
    // Only entries 0 and 1 are rewritten. The 0.5, 0.75 and 1 are left from a's quarters, so the
    // table as a whole no longer ascends.
    EXPECT_EQ(Prefix(ctrl->BeatMap, 5), (std::vector<float>{0.0f, 1.0f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ctrl->AltBeatMap[1], float(640.0 / 1920));
    // The numbers of a's order are still in the table, but the flag below is 0, so it is the flag
    // that tells whether an order belongs to the current sound.
    EXPECT_EQ(Prefix(ctrl->SliceOrder, 4), (std::vector<uint16_t>{2, 1, 0, 0}));
    EXPECT_EQ(ctrl->bSliceOrder, 0);
    EXPECT_EQ(ctrl->nSourceBytes, 0);
    EXPECT_EQ(ctrl->fMaxSpeed, 1.19999993f) << "the speed cap outlives its sound";
    EXPECT_EQ(ctrl->m_altSoundFilename, dir.File("b.wav"));
    // The table is read as ending at the first 1, so the stale entries after it add no steps.
    EXPECT_EQ(ctrl->nGridSteps, 1);

    LoadTables(*ctrl, dir.File("c.wav")); // a primary map only
    // A primary map resets the order to the identity, which is what clears a's 2 1 0 after it
    // outlived b. The alternative map has no such reset and is still a's.
    EXPECT_EQ(ctrl->SliceOrder[0], 0);
    EXPECT_EQ(ctrl->SliceOrder[3], 3);
    EXPECT_EQ(ctrl->AltBeatMap[1], float(640.0 / 1920));
    EXPECT_EQ(ctrl->nGridSteps, 2);
}

// How a companion file is kept from being read. Permissions bind only a user they apply to: the
// suite runs these cases again as an unprivileged user when it runs as root.
enum class Hostile { NoReadPermission, Folder, LinkToUnreadable, LinkToNothing };

struct UnreadableCase {
    const char* name;
    std::map<std::string, std::string> files; // extension -> contents
    // It has to be a key of files as well, or nothing would be made hostile.
    std::string extension;                    // the one made hostile
    Hostile how;
    // The status expected for the hostile file while it is in place; once removed it must be
    // Absent in every case.
    Status reported;
};

// Most cases start from the full set, so that a wrong fallback has something to find: with xpp
// unreadable the halves of mid must load instead of the quarters. The case for mid leaves xpp out,
// because mid is not tried when xpp gives a map. A link to nothing is expected as Absent, since
// opening it fails as for a missing file.
std::vector<UnreadableCase> UnreadableCases() {
    const std::map<std::string, std::string> all = {{"xpp", kQuarters},
                                                    {"mid", kHalves},
                                                    {"xp2", kThirds},
                                                    {"xp3", kOrder},
                                                    {"xpa", "0 100 0 0 1 40"}};
    const Status U = Status::Unreadable;
    return {
        {"xpp without read permission: mid instead", all, "xpp", Hostile::NoReadPermission, U},
        {"xpp a folder", all, "xpp", Hostile::Folder, U},
        {"mid a link to a file it may not read",
         {{"mid", kHalves}, {"xp2", kThirds}},
         "mid",
         Hostile::LinkToUnreadable,
         U},
        {"xp2 without read permission: no xp3", all, "xp2", Hostile::NoReadPermission, U},
        {"xp3 without read permission: no slice order", all, "xp3", Hostile::NoReadPermission, U},
        {"xp3 a folder", all, "xp3", Hostile::Folder, U},
        {"xpa without read permission: no adjustment", all, "xpa", Hostile::NoReadPermission, U},
        {"xpa a folder", all, "xpa", Hostile::Folder, U},
        {"xpp a link to nothing is absent", all, "xpp", Hostile::LinkToNothing, Status::Absent},
    };
}

void MakeHostile(const std::string& path, const std::string& contents, Hostile how) {
    switch (how) {
    case Hostile::NoReadPermission:
        testsupport::WriteFile(path, contents);
        // The permissions go last, because the contents could not be written by an ordinary user
        // afterwards.
        chmod(path.c_str(), 0);
        break;
    case Hostile::Folder:
        // A folder is there under the right name but has no bytes to read, so contents is not
        // used.
        std::filesystem::create_directory(path);
        break;
    case Hostile::LinkToUnreadable:
        testsupport::WriteFile(path + ".target", contents);
        // The mode is taken from the target, since opening a link opens what it points to.
        chmod((path + ".target").c_str(), 0);
        std::filesystem::create_symlink(path + ".target", path);
        break;
    case Hostile::LinkToNothing:
        // The target is never created; making a symbolic link does not need it to exist.
        std::filesystem::create_symlink(path + ".nowhere", path);
        break;
    }
}

// The fixed order lets two reports be compared index by index.
std::vector<COrvexCtrl::CompanionFileReport> Reports(const COrvexCtrl& c) {
    const COrvexCtrl::CompanionReport& r = c.companionReport;
    return {r.xpp, r.mid, r.xp2, r.xp3, r.xpa};
}

// Everything a load leaves in the record, field by field.
void ExpectSameLoad(const COrvexCtrl& got, const COrvexCtrl& want) {
    // All 512 entries are compared, stale ones included, so both controls must start from the same
    // earlier state. Prefix copies the arrays into vectors because comparing the arrays directly
    // would compare addresses.
    const size_t n = COrvexCtrl::kMapEntries;
    EXPECT_EQ(Prefix(got.BeatMap, n), Prefix(want.BeatMap, n)) << "BeatMap";
    EXPECT_EQ(Prefix(got.AltBeatMap, n), Prefix(want.AltBeatMap, n)) << "AltBeatMap";
    EXPECT_EQ(Prefix(got.SliceOrder, n), Prefix(want.SliceOrder, n)) << "SliceOrder";
    EXPECT_EQ(got.bSliceOrder, want.bSliceOrder);
    EXPECT_EQ(got.nSourceBytes, want.nSourceBytes);
    EXPECT_EQ(got.fMaxSpeed, want.fMaxSpeed);
    EXPECT_EQ(got.m_altSoundFilename, want.m_altSoundFilename);
    EXPECT_EQ(got.nSnapDivisions, want.nSnapDivisions);
    EXPECT_EQ(got.fSnapThreshold, want.fSnapThreshold);
    EXPECT_EQ(got.nAdjustScale, want.nAdjustScale);
    EXPECT_EQ(got.nAdjustLast, want.nAdjustLast);
    EXPECT_EQ(Prefix(got.AdjustIndex, n), Prefix(want.AdjustIndex, n)) << "AdjustIndex";
    EXPECT_EQ(Prefix(got.AdjustValue, n), Prefix(want.AdjustValue, n)) << "AdjustValue";
    EXPECT_EQ(Prefix(got.SliceStarts, n), Prefix(want.SliceStarts, n)) << "SliceStarts";
    EXPECT_EQ(Prefix(got.SliceGrid, n), Prefix(want.SliceGrid, n)) << "SliceGrid";
    EXPECT_EQ(got.nSourceSlices, want.nSourceSlices);
    EXPECT_EQ(got.nGridSteps, want.nGridSteps);
    EXPECT_EQ(got.bVariable, want.bVariable);
}

// A file that is there but cannot be read is reported as such, and loads exactly as if it were
// not there at all: the same load is made again once it is gone.
TEST(CompanionFiles, UnreadableFilesLoadAsAbsentOnes) {
    for (const UnreadableCase& c : UnreadableCases()) {
        SCOPED_TRACE(c.name);
        // Folders and dangling links do not depend on permissions, so those cases run for root
        // too.
        const bool permissions =
            c.how == Hostile::NoReadPermission || c.how == Hostile::LinkToUnreadable;
        if (permissions && geteuid() == 0) {
            std::cout << "not as root, which reads through file permissions: " << c.name << "\n";
            continue;
        }
        testsupport::TempDir dir;
        const std::string hostile = dir.File("teen." + c.extension);
        for (const auto& [extension, contents] : c.files) {
            if (extension == c.extension)
                MakeHostile(hostile, contents, c.how);
            else
                testsupport::WriteFile(dir.File("teen." + extension), contents);
        }
        auto withFile = std::make_unique<COrvexCtrl>();
        LeaveAPreviousSound(*withFile);
        LoadTables(*withFile, dir.File("teen.wav"));

        // This removes the link and not its target, and it can remove the folder because that is
        // empty. The other files stay, so the second load differs only in the missing one.
        std::filesystem::remove(hostile);
        // A new control is needed: loading again into the first would start from the tables it has
        // just written, not from the previous sound's.
        auto without = std::make_unique<COrvexCtrl>();
        LeaveAPreviousSound(*without);
        LoadTables(*without, dir.File("teen.wav"));

        const auto got = Reports(*withFile);
        const auto want = Reports(*without);
        for (size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(got[k].path);
            const bool isHostile = got[k].path == hostile;
            // The files that are not hostile must have the same status in both loads. If xp2 is
            // unreadable, for example, xp3 has to be NotTried both times.
            EXPECT_EQ(got[k].status, isHostile ? c.reported : want[k].status);
            if (isHostile) {
                EXPECT_EQ(want[k].status, Status::Absent);
            }
            // This holds for the hostile file too, so an unreadable file reports the same byte
            // count as an absent one.
            EXPECT_EQ(got[k].bytes, want[k].bytes);
        }
        ExpectSameLoad(*withFile, *without);
    }
}

TEST(CompanionFiles, NamesReplaceTheLastThreeCharacters) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("teen.Xpp"), kHalves); // names are exact: no match
    testsupport::WriteFile(dir.File("teen.mp3.xpp"), kHalves);
    auto ctrl = std::make_unique<COrvexCtrl>();
    ctrl->strURL = dir.File("teen.wav");
    ctrl->ReadCompanionFiles();
    // The file teen.mp3.xpp is in the folder as well, but it belongs to teen.mp3.wav and must not
    // be picked up for teen.wav.
    EXPECT_EQ(ctrl->companionReport.xpp.status, Status::Absent);

    // Only the last three characters are exchanged, so the mp3 in the middle stays part of the
    // name.
    ctrl->strURL = dir.File("teen.mp3.wav");
    ctrl->ReadCompanionFiles();
    EXPECT_EQ(ctrl->companionReport.xpp.status, Status::Read);

    ctrl->strURL = "ab"; // shorter than an extension: nothing to find, nothing to break
    ctrl->ReadCompanionFiles();
    // Only the path is checked: it has no folder, so whether such a file exists depends on where
    // the tests are run.
    EXPECT_EQ(ctrl->companionReport.xpp.path, "xpp");
}

} // namespace
