// Which companion files a load tries, in which order, and what it leaves of the sound before.

#include "tests/beatmaps/LoadTables.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using beatmapstest::LoadTables;
using beatmapstest::Prefix;
using testsupport::BeatMapFile;
using testsupport::MidiTrack;
using testsupport::MidiWriter;
using Status = COrvexCtrl::CompanionStatus;

// Each map value is a note's time divided by the last note's time, so 480 of 1920 gives 0.25. The
// trailing comments list the entries a load should write.
const std::string kQuarters = BeatMapFile({0, 480, 960, 1440, 1920}); // 0 .25 .5 .75 1
const std::string kThirds = BeatMapFile({0, 640, 1280, 1920});        // 0 1/3 2/3 1
const std::string kHalves = BeatMapFile({0, 960, 1920});              // 0 .5 1
// Both notes lie at time 0, which leaves no span to divide by, so the reader reports NoBeats
// although the file itself is well formed.
const std::string kNoBeats = BeatMapFile({0, 0});
// Only the fourth byte of the header tag differs from a good file, so the reader answers Rejected,
// not NoBeats. The lookup treats the two differently, so both files are needed.
const std::string kBadHeader = "MThx" + kQuarters.substr(4);
const std::string kOrder = "90 2 1 0";

// The state a previous sound left, recognisable in every table.
void LeaveAPreviousSound(COrvexCtrl& ctrl) {
    // The values depend on k, so a kept entry can be told from a rewritten one: BeatMap[2] is
    // 0.002, AltBeatMap[3] is 0.006. The cases below rely on these numbers, so change both
    // together.
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
        ctrl.BeatMap[k] = 0.001f * float(k);
        ctrl.AltBeatMap[k] = 0.002f * float(k);
        // Reversed order shares no entry with the identity order, since k = 511 - k has no whole
        // solution. Entry 0 alone therefore shows whether the table was reset.
        ctrl.SliceOrder[k] = uint16_t(511 - k);
    }
    ctrl.bSliceOrder = 1;
    ctrl.nSourceBytes = 1234;
}

// The three outcomes for SliceOrder: Previous when neither xpp nor mid gave a primary map,
// Identity when one did but no order file was read, FromFile when xp3 was read.
enum class Order { Previous, Identity, FromFile };
enum class Alt { Previous, Thirds };

struct LookupCase {
    const char* name;
    std::map<std::string, std::string> files; // extension -> contents
    // Expected status of each lookup. NotTried differs from Absent: the first means that an
    // earlier result made the lookup needless, the second that the file was looked for and not
    // found.
    Status xpp, mid, xp2, xp3;
    // A list may run past what the load writes, to show where writing stops: {0, 0.5, 1, p3} is a
    // three-entry map followed by one kept entry.
    std::vector<float> beatMap; // entries from 0; entries after keep the previous sound's
    Alt alt;
    Order order;
    BOOL bSliceOrder;
};

// The rows follow one chain. mid is tried only if xpp is absent or has no beats, xp2 only after
// xpp or mid was read or rejected, and xp3 only after xp2 was read or rejected. Without a primary
// map, BeatMap gets just 0 and 1 in its first two entries, a single step over the whole sound.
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
        // A new folder for each case, so that no file of an earlier row can be found by a later
        // one.
        testsupport::TempDir dir;
        for (const auto& [extension, contents] : c.files)
            testsupport::WriteFile(dir.File("teen." + extension), contents);
        auto ctrl = std::make_unique<COrvexCtrl>();
        LeaveAPreviousSound(*ctrl);

        // The helper set this flag to 1 and it is cleared here before the read. A 0 expected below
        // may thus be this one, while a 1 can only come from the order file.
        ctrl->bSliceOrder = 0;
        ctrl->strURL = dir.File("teen.wav");
        ctrl->ReadCompanionFiles();

        const COrvexCtrl::CompanionReport& r = ctrl->companionReport;
        EXPECT_EQ(r.xpp.status, c.xpp);
        EXPECT_EQ(r.mid.status, c.mid);
        EXPECT_EQ(r.xp2.status, c.xp2);
        EXPECT_EQ(r.xp3.status, c.xp3);
        // Paths are checked in every row, including those where xp3 is NotTried: the report names
        // the file even when it was not looked for.
        EXPECT_EQ(r.xpp.path, dir.File("teen.xpp"));
        EXPECT_EQ(r.xp3.path, dir.File("teen.xp3"));
        // The 1234 left before must go in every case, also when xp3 is read, because kOrder
        // carries no length.
        EXPECT_EQ(ctrl->nSourceBytes, 0);
        for (size_t k = 0; k < c.beatMap.size(); ++k)
            EXPECT_FLOAT_EQ(ctrl->BeatMap[k], c.beatMap[k]) << "BeatMap entry " << k;
        // The longest map here has five entries, so the last entry must still hold 0.001 * 511.
        EXPECT_FLOAT_EQ(ctrl->BeatMap[511], 0.511f) << "stale entries are kept";

        // Entry 3 is enough to tell the two apart: thirds would put 1.0 there, the previous sound
        // left 0.006. A rejected xp2 belongs to the second branch, as its status changes but the
        // table doesn't.
        if (c.alt == Alt::Thirds)
            EXPECT_EQ(Prefix(ctrl->AltBeatMap, 4),
                      (std::vector<float>{0.0f, float(640.0 / 1920), float(1280.0 / 1920), 1.0f}));
        else
            EXPECT_EQ(ctrl->AltBeatMap[3], 0.006f);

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
            // The file lists three slices. The fourth entry is 0, not the 508 left before, so
            // reading an order also clears what follows it.
            EXPECT_EQ(Prefix(ctrl->SliceOrder, 4), (std::vector<uint16_t>{2, 1, 0, 0}));
            EXPECT_FLOAT_EQ(ctrl->fMaxSpeed, 0.9f);
            break;
        }
        EXPECT_EQ(ctrl->bSliceOrder, c.bSliceOrder);
    }
}

// Three loads one after the other: what each leaves for the next.
TEST(CompanionFiles, SuccessiveLoadsKeepWhatTheyDoNotRewrite) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.xpp"), kQuarters);
    testsupport::WriteFile(dir.File("a.xp2"), kThirds);
    // The long form of an order file: a sound name, its length 900, the speed cap 120, then the
    // order 2 1 0.
    testsupport::WriteFile(dir.File("a.xp3"), "BOLS 900 120 2 1 0");
    testsupport::WriteFile(dir.File("c.xpp"), kHalves);
    auto ctrl = std::make_unique<COrvexCtrl>();

    LoadTables(*ctrl, dir.File("a.wav"));
    // The name in the order file replaces the sound's own name but stays in the same folder and
    // takes the .wav extension.
    EXPECT_EQ(ctrl->m_altSoundFilename, dir.File("BOLS.wav"));
    EXPECT_EQ(ctrl->nSourceBytes, 900);
    EXPECT_EQ(ctrl->bSliceOrder, 1);

    LoadTables(*ctrl, dir.File("b.wav")); // no companion files at all
    // Only entries 0 and 1 are rewritten: 0.25 became 1.0, while 0.5, 0.75 and 1.0 are left from
    // a.xpp. Readers of the table must stop at the step count, which is 1 here.
    EXPECT_EQ(Prefix(ctrl->BeatMap, 5), (std::vector<float>{0.0f, 1.0f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ctrl->AltBeatMap[1], float(640.0 / 1920));
    // The order table survives but its flag is off, so the table means nothing without the flag.
    EXPECT_EQ(Prefix(ctrl->SliceOrder, 4), (std::vector<uint16_t>{2, 1, 0, 0}));
    EXPECT_EQ(ctrl->bSliceOrder, 0);
    EXPECT_EQ(ctrl->nSourceBytes, 0);
    // Compared exactly: 120 comes out one float step below 1.2f, so scaling the cap in another way
    // would fail here.
    EXPECT_EQ(ctrl->fMaxSpeed, 1.19999993f) << "the speed cap outlives its sound";
    EXPECT_EQ(ctrl->m_altSoundFilename, dir.File("b.wav"));
    EXPECT_EQ(ctrl->nGridSteps, 1);

    LoadTables(*ctrl, dir.File("c.wav")); // a primary map only
    // A primary map without an order file resets the order to identity, so entry 0 goes from 2 to
    // 0 and entry 3 from 0 to 3.
    EXPECT_EQ(ctrl->SliceOrder[0], 0);
    EXPECT_EQ(ctrl->SliceOrder[3], 3);
    // This value comes from a.xp2, two loads back: neither b nor c had a second map to replace it.
    EXPECT_EQ(ctrl->AltBeatMap[1], float(640.0 / 1920));
    EXPECT_EQ(ctrl->nGridSteps, 2);
}

TEST(CompanionFiles, NamesReplaceTheLastThreeCharacters) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("teen.Xpp"), kHalves); // names are exact: no match
    testsupport::WriteFile(dir.File("teen.mp3.xpp"), kHalves);
    auto ctrl = std::make_unique<COrvexCtrl>();
    ctrl->strURL = dir.File("teen.wav");
    ctrl->ReadCompanionFiles();
    EXPECT_EQ(ctrl->companionReport.xpp.status, Status::Absent);

    // Only the final three characters change, so teen.mp3.wav leads to teen.mp3.xpp and the inner
    // extension stays in the name.
    ctrl->strURL = dir.File("teen.mp3.wav");
    ctrl->ReadCompanionFiles();
    EXPECT_EQ(ctrl->companionReport.xpp.status, Status::Read);

    ctrl->strURL = "ab"; // shorter than an extension: nothing to find, nothing to break
    ctrl->ReadCompanionFiles();
    // With fewer than three characters nothing remains in front of the extension, so the path is
    // the bare extension.
    EXPECT_EQ(ctrl->companionReport.xpp.path, "xpp");
}

} // namespace
