// setBeats marks one beat group and writes nothing outside its 32 entries.

#include "tests/display/DisplayFixture.h"

#include <array>

namespace displaytest {
namespace {

using BeatGroupsTest = DisplayTest;

TEST_F(BeatGroupsTest, GroupsFromTheDefaults) {
    struct Case {
        short group;
        short size;
        std::vector<int> marked; // the nonzero entries afterwards
    };
    const Case cases[] = {
        {4, 4, {0, 4, 8, 12, 16}},       // already so
        {0, 3, {0, 3, 4, 8, 12, 16}},    // 1, 0, 0, 1
        {0, 2, {0, 2, 4, 8, 12, 16}},    // 1, 0, 1
        {5, 0, {0, 4, 5, 6, 8, 12, 16}}, // a size of 1 or less marks the next entry too
        {2, 13, {0, 2, 15, 16}},         // a long group clears the boundaries inside it
        {30, 5, {0, 4, 8, 12, 16, 30}},  // stops at the table's end
        {-3, 6, {3, 4, 8, 12, 16}},      // starts at the table's start
        {32, 2, {0, 4, 8, 12, 16}},      // wholly outside
        {31, 1, {0, 4, 8, 12, 16, 31}},
    };
    for (const Case& k : cases) {
        COrvexCtrl& c = Control();
        // The fields on either side of the table must survive any group.
        c.nRepaintTimer = 0xA5A5A5A5u;
        c.m_channel = 0x5A5A5A5Au;
        auto result = c.CallMethod(
            68, {framework::Variant::Short(k.group), framework::Variant::Short(k.size)});
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_EQ(result.value.Type(), framework::VarType::Empty);
        std::vector<int> marked;
        for (int i = 0; i < COrvexCtrl::kBeatGroupEntries; ++i)
            if (c.BeatGroupMarks[i] != 0)
                marked.push_back(i);
        EXPECT_EQ(marked, k.marked) << k.group << ", " << k.size;
        EXPECT_EQ(c.nRepaintTimer, 0xA5A5A5A5u);
        EXPECT_EQ(c.m_channel, 0x5A5A5A5Au);
        c.m_channel = 0;
        c.nRepaintTimer = 0;
        // Neither a repaint nor a change to save.
        EXPECT_EQ(Site().invalidations, 0);
        EXPECT_FALSE(c.IsModified());
    }
}

} // namespace
} // namespace displaytest
