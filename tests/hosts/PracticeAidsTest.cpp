// The fields the teacher's aids add to a one-line status, each only where it applies.

#include "hosts/orvex-host/PracticeAids.h"

#include <gtest/gtest.h>

namespace {

TEST(PracticeAidsTest, StatusFieldsNameTheSaTheSectionAndTheClickWhereTheyApply) {
    struct Case {
        bool click;
        // Both 0 when no section is chosen.
        int from, to;
        // Null when the Sa is not known; the key is then left out too, as the row with key 300
        // shows.
        const char* sa;
        int key;
        const char* fields;
        std::vector<std::string> aids;
    };
    // A key of 100 cents is one semitone, so C#4 is named D, without its octave. At -10 cents the
    // nearest note is still C#, and only the aids list tells the cents.
    const Case cases[] = {
        {false, 0, 0, nullptr, 0, "", {}},
        {true, 0, 0, nullptr, 300, " click on", {"click on"}},
        {false, 9, 16, "C#4", 100, " sa D section 9-16", {"Sa D (+100 cents)", "section 9-16"}},
        {true,
         5,
         8,
         "C#",
         -10,
         " sa C# section 5-8 click on",
         {"Sa C# -10 cents", "section 5-8", "click on"}},
    };
    for (const Case& c : cases) {
        host::PracticeOptions options;
        options.click = c.click;
        options.sectionFrom = c.from;
        options.sectionTo = c.to;
        const host::PracticeAids aids(options);
        const auto sa = c.sa ? host::ParseNote(c.sa) : std::nullopt;
        EXPECT_EQ(aids.StatusFields(sa, c.key), c.fields);
        EXPECT_EQ(aids.StatusAids(sa, c.key), c.aids) << c.fields;
    }
}

} // namespace
