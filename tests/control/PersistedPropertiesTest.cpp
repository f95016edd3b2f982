// The persisted property set through both stores, and what a host sees through the dispatch map.

#include "control/OrvexCtrl.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/RecordingSite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using framework::Variant;

// Saves and loads the persisted properties through a property bag and a binary stream, then drives
// properties and methods through the dispatch map as a host would. Loads go into controls with
// known values, so a result can be told from what was there before. The change-handler tests also
// attach a recording site to count repaint requests.
class PersistedPropertiesTest : public testsupport::IsolatedDataHome {};

// Moves the persisted properties off their defaults, except bInitBASS, which stays FALSE.
// ExpectNonDefaults must list the same values, so change the two together.
void SetNonDefaults(COrvexCtrl& c) {
    c.bTimerActive = TRUE;
    c.bTimerBroadcast = TRUE;
    c.bSlide = TRUE;
    c.bTalaTimer = TRUE;
    c.bTalaCount = TRUE;
    c.volume = 99;
    c.TimerMillisec = -5;
    // The top bit is set, so the colour must survive both stores as a full unsigned 32-bit value.
    c.bckgrndColour = 0x80000005;
    c.nJoinFadeMs = 70; // stored as put, even out of the range it plays in
    c.nSliceEnd = 2;
    c.nTransposeCents = -1300;
}

void ExpectNonDefaults(const COrvexCtrl& c) {
    EXPECT_EQ(c.bTimerActive, TRUE);
    EXPECT_EQ(c.bTimerBroadcast, TRUE);
    EXPECT_EQ(c.bInitBASS, FALSE);
    EXPECT_EQ(c.bSlide, TRUE);
    EXPECT_EQ(c.bTalaTimer, TRUE);
    EXPECT_EQ(c.bTalaCount, TRUE);
    EXPECT_EQ(c.volume, 99);
    EXPECT_EQ(c.TimerMillisec, -5);
    EXPECT_EQ(c.bckgrndColour, 0x80000005u);
    EXPECT_EQ(c.nJoinFadeMs.load(), 70);
    EXPECT_EQ(c.nSliceEnd.load(), 2);
    EXPECT_EQ(c.nTransposeCents.load(), -1300);
}

TEST_F(PersistedPropertiesTest, RoundTripThroughBagAndStream) {
    COrvexCtrl saved;
    SetNonDefaults(saved);

    framework::PropertyBag bag;
    saved.Save(bag);
    // A fresh control holds the defaults, so the values checked next can only come from the load.
    COrvexCtrl fromBag;
    fromBag.Load(bag);
    ExpectNonDefaults(fromBag);

    framework::BinaryStream stream;
    saved.Save(stream);
    COrvexCtrl fromStream;
    fromStream.Load(stream);
    ExpectNonDefaults(fromStream);
}

TEST_F(PersistedPropertiesTest, SavedSetHoldsExactlyThePersistedEntriesInOrder) {
    // The join, slice-end and transposition entries are saved only away from their defaults,
    // so that a control at its defaults saves the set as it was before they existed.
    const std::vector<std::string> base = {
        "_Version",   "bTimerActive", "bTimerBroadcast", "bInitBASS",     "bSlide",
        "bTalaTimer", "bTalaCount",   "volume",          "TimerMillisec", "bckgrndColour"};
    struct Case {
        const char* name;
        short fadeMs;
        short sliceEnd;
        LONG cents;
        std::vector<std::string> after; // the entries after bckgrndColour
    };
    const Case cases[] = {
        {"all at their defaults", 0, 0, 0, {}},
        {"a join fade", 5, 0, 0, {"nJoinFadeMs"}},
        {"a slice end", 0, 1, 0, {"nSliceEnd"}},
        {"a key", 0, 0, -100, {"nTransposeCents"}},
        {"all three", 50, 2, 1200, {"nJoinFadeMs", "nSliceEnd", "nTransposeCents"}},
    };
    // The stream of an untouched control is the baseline for every case: each case's stream must
    // begin with exactly these bytes.
    framework::BinaryStream atDefaults;
    COrvexCtrl().Save(atDefaults);
    for (const Case& k : cases) {
        COrvexCtrl c;
        c.nJoinFadeMs = k.fadeMs;
        c.nSliceEnd = k.sliceEnd;
        c.nTransposeCents = k.cents;
        framework::PropertyBag bag;
        c.Save(bag);
        std::vector<std::string> names;
        // The names are gathered in the bag's own order, so the comparison below checks order as
        // well as membership.
        for (const auto& [name, value] : bag.Entries())
            names.push_back(name);
        std::vector<std::string> expected = base;
        expected.insert(expected.end(), k.after.begin(), k.after.end());
        EXPECT_EQ(names, expected) << k.name;

        // The stream holds the same entries: the defaults' bytes, then the ones given.
        framework::BinaryStream stream;
        c.Save(stream);
        // This must stop the test on a shorter stream, because std::equal below reads as many
        // bytes from the second range as the first one holds.
        ASSERT_GE(stream.bytes.size(), atDefaults.bytes.size()) << k.name;
        EXPECT_TRUE(
            std::equal(atDefaults.bytes.begin(), atDefaults.bytes.end(), stream.bytes.begin()))
            << k.name;
        // What follows the baseline holds only the optional entries. Entry names are stored as
        // plain text in the stream, so a search tells which ones were written.
        const std::string rest(stream.bytes.begin() + long(atDefaults.bytes.size()),
                               stream.bytes.end());
        for (const char* name : {"nJoinFadeMs", "nSliceEnd", "nTransposeCents"}) {
            const bool given = std::find(k.after.begin(), k.after.end(), name) != k.after.end();
            EXPECT_EQ(rest.find(name) != std::string::npos, given) << k.name << ": " << name;
        }
    }
    EXPECT_EQ(std::string(atDefaults.bytes.begin(), atDefaults.bytes.end()).find("nJoinFadeMs"),
              std::string::npos);
}

TEST_F(PersistedPropertiesTest, MissingEntriesTakeTheirDefaults) {
    COrvexCtrl c;
    SetNonDefaults(c);
    // Only volume is in the bag. The other properties must fall back to their defaults rather than
    // keep what the control held: TimerMillisec goes from -5 to 1000.
    framework::PropertyBag bag;
    bag.Set("volume", "12");
    c.Load(bag);
    EXPECT_EQ(c.volume, 12);
    EXPECT_EQ(c.bTimerActive, FALSE);
    EXPECT_EQ(c.TimerMillisec, 1000);
    EXPECT_EQ(c.bckgrndColour, 0x00FFFFFFu);
    EXPECT_EQ(c.nJoinFadeMs.load(), 0);
    EXPECT_EQ(c.nSliceEnd.load(), 0);
    EXPECT_EQ(c.nTransposeCents.load(), 0);
}

TEST_F(PersistedPropertiesTest, VersionWrittenIsOnePointZeroWhateverWasLoaded) {
    framework::PropertyBag old;
    // The major version is in the high 16 bits and the minor in the low: 2 * 65536 + 3 = 131075.
    // Version 1.0 is therefore 65536.
    old.Set("_Version", "131075"); // 2.3
    COrvexCtrl c;
    c.Load(old);
    framework::PropertyBag bag;
    c.Save(bag);
    EXPECT_EQ(bag.Get("_Version"), "65536");

    framework::BinaryStream stream;
    c.Save(stream);
    ASSERT_GE(stream.bytes.size(), 4u);
    // The version comes first in the stream, low byte first: 0x00010000 is written as 00 00 01 00.
    EXPECT_EQ(stream.bytes[0], 0x00);
    EXPECT_EQ(stream.bytes[1], 0x00);
    EXPECT_EQ(stream.bytes[2], 0x01);
    EXPECT_EQ(stream.bytes[3], 0x00);
}

TEST_F(PersistedPropertiesTest, StreamCutShortAtEveryLengthLoadsWhatItHolds) {
    COrvexCtrl saved;
    SetNonDefaults(saved);
    framework::BinaryStream full;
    saved.Save(full);
    // A stream cut just after bckgrndColour is one saved before the join, slice-end and
    // transposition entries existed.
    const std::string colour = "bckgrndColour";
    const auto named =
        std::search(full.bytes.begin(), full.bytes.end(), colour.begin(), colour.end());
    // Without a match, the offset computed next would point past the data.
    ASSERT_NE(named, full.bytes.end());
    // The colour's four value bytes directly follow its name, so this is the shortest length that
    // holds the whole entry.
    const size_t colourEnd = size_t(named - full.bytes.begin()) + colour.size() + 4;
    // Both ends count: length 0 is an empty stream and the last one is the uncut stream.
    for (size_t n = 0; n <= full.bytes.size(); ++n) {
        framework::BinaryStream cut{{full.bytes.begin(), full.bytes.begin() + long(n)}};
        COrvexCtrl c;
        c.Load(cut);
        // A cut inside the colour's name or value gives the default, not a value built from the
        // bytes that are there.
        EXPECT_EQ(c.bckgrndColour, n >= colourEnd ? 0x80000005u : 0x00FFFFFFu) << "length " << n;
        if (n == colourEnd) {
            EXPECT_EQ(c.volume, 99);
            EXPECT_EQ(c.nJoinFadeMs.load(), 0);
            EXPECT_EQ(c.nSliceEnd.load(), 0);
        }
        // nTransposeCents is the last entry: only the whole stream carries it.
        EXPECT_EQ(c.nTransposeCents.load(), n == full.bytes.size() ? -1300 : 0) << "length " << n;
    }
}

TEST_F(PersistedPropertiesTest, ChangeHandlers) {
    // Declared before the control, so it is destroyed after it and the pointer given to SetSite
    // stays valid for the control's whole life.
    testsupport::RecordingSite site;
    COrvexCtrl c;
    c.SetSite(&site);
    c.InitNew();
    c.WindowCreated();

    // One put through the dispatch map, with what it should do: whether the control then needs
    // saving, and whether the site is asked to repaint.
    struct Case {
        const char* property;
        Variant value;
        bool marksModified;
        bool repaints;
    };
    const Case cases[] = {
        {"bTimerActive", Variant::Bool(true), true, false},
        {"TimerMillisec", Variant::Long(50), true, false},
        {"volume", Variant::Short(100), true, false},
        {"propSpeed", Variant::Float(0.75f), true, false},
        {"propSpeedCurrent", Variant::Float(0.75f), false, false},
        {"nLoopCount", Variant::Short(12), false, false}, // before the first paint
        {"nLoops", Variant::Short(2), true, false},
        {"bckgrndColour", Variant::Color(0x0000FF), true, false},
        {"bTalaCount", Variant::Bool(true), true, true},
        {"bTalaTimer", Variant::Bool(true), true, true},
        {"SampleLength", Variant::Double(3.0), true, false},
        {"bSnapMainBeats", Variant::Bool(false), true, false},
        // Stored as put, outside the ranges they play in too; the next step takes them up.
        {"nJoinFadeMs", Variant::Short(-3), true, false},
        {"nSliceEnd", Variant::Short(9), true, false},
        {"nTransposeCents", Variant::Long(5000), true, false},
    };
    // The cases run in order on one control, so each put stays in force for the later ones.
    for (const Case& k : cases) {
        framework::PropertyBag saved;
        c.Save(saved); // a save leaves the control clean
        ASSERT_FALSE(c.IsModified());
        c.StartFraction = 0.5f;
        // The site's count keeps growing over the cases, so only its rise during this put matters.
        // How many requests a put makes is not fixed.
        const int before = site.invalidations;
        auto result = c.PutProperty(k.property, k.value);
        ASSERT_TRUE(result.Ok()) << k.property << ": " << result.message;
        EXPECT_EQ(c.IsModified(), k.marksModified) << k.property;
        EXPECT_EQ(site.invalidations > before, k.repaints) << k.property;
        EXPECT_EQ(c.GetProperty(k.property).value.ToString(), k.value.ToString()) << k.property;
    }
    // Putting propSpeedCurrent leaves the control unmodified, yet the value is stored and outlasts
    // the later puts.
    EXPECT_EQ(c.propSpeedCurrent.load(), 0.75f);
    // Ids 71 to 73 reach the same properties as the names used above, and the values come back
    // unclamped.
    EXPECT_EQ(c.GetProperty(DISPID(71)).value.GetShort(), -3);
    EXPECT_EQ(c.GetProperty(DISPID(72)).value.GetShort(), 9);
    EXPECT_EQ(c.GetProperty(DISPID(73)).value.GetLong(), 5000);
}

TEST_F(PersistedPropertiesTest, HandlersThatClearTheStartPoint) {
    testsupport::RecordingSite site;
    COrvexCtrl c;
    c.SetSite(&site);
    for (const char* property : {"nLoopCount", "bTalaCount", "bTalaTimer"}) {
        // Set again on each round, because the previous property's handler has cleared it.
        c.StartFraction = 0.5f;
        // One Short serves all three properties, since the dispatch map converts it to the
        // property's own type.
        ASSERT_TRUE(c.PutProperty(property, Variant::Short(1)).Ok());
        EXPECT_EQ(c.StartFraction, 0.0f) << property;
    }
    // These handlers must leave the start point where it is.
    for (const char* property : {"nLoops", "bckgrndColour", "bSnapMainBeats"}) {
        c.StartFraction = 0.5f;
        ASSERT_TRUE(c.PutProperty(property, Variant::Short(1)).Ok());
        EXPECT_EQ(c.StartFraction, 0.5f) << property;
    }
}

TEST_F(PersistedPropertiesTest, ShellMethods) {
    COrvexCtrl c;
    EXPECT_TRUE(c.CallMethod("SetStartTime", {Variant::Long(600)}).Ok());
    // SetStartTime accepts 600 but stores nothing that GetStartTime reports: the answer stays 0.
    EXPECT_EQ(c.CallMethod("GetStartTime", {}).value.GetLong(), 0);
    EXPECT_EQ(c.CallMethod(54, {}).value.GetLong(), 0);
    EXPECT_TRUE(c.CallMethod("SetEndTime", {Variant::Long(600)}).Ok());
}

TEST_F(PersistedPropertiesTest, HostMistakesGiveClearErrorsAndChangeNothing) {
    COrvexCtrl c;
    struct Case {
        framework::InvokeResult result;
        framework::DispatchError expected;
    };
    // All the calls run here, in order and on the same control, while the array is being built;
    // the loop below only inspects their results. 40000 does not fit the short behind volume,
    // whose limit is 32767, so it is refused instead of wrapping to -25536.
    const Case cases[] = {
        {c.GetProperty("noSuchThing"), framework::DispatchError::UnknownName},
        {c.GetProperty(DISPID(4)), framework::DispatchError::UnknownId},
        {c.PutProperty("volume", Variant::Text("loud")), framework::DispatchError::TypeMismatch},
        {c.PutProperty("volume", Variant::Long(40000)), framework::DispatchError::TypeMismatch},
        {c.CallMethod("GetStartTime", {Variant::Long(1)}), framework::DispatchError::ArgumentCount},
        {c.CallMethod("SetStartTime", {Variant::Text("x")}),
         framework::DispatchError::TypeMismatch},
        {c.CallMethod("volume", {}), framework::DispatchError::NotAMethod},
        {c.GetProperty("GetStartTime"), framework::DispatchError::NotAProperty},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result.error, cases[i].expected) << "case " << i;
        EXPECT_FALSE(cases[i].result.message.empty()) << "case " << i;
    }
    // Neither refused put may reach the field or mark the control as needing a save.
    EXPECT_EQ(c.volume, 256);
    EXPECT_FALSE(c.IsModified());
}

} // namespace
