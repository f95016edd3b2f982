// The accents --tala drafts by: the theka's bols with the bass are the strong matras, the khali's
// light ones the others, so sam and the khali show in them.

#include "hosts/orvex-host/TalaAccents.h"

#include <gtest/gtest.h>

namespace {

TEST(TalaAccents, TheBassBolsAreTheStrongMatras) {
    const struct {
        const char* tala;
        std::vector<float> accents;
    } cases[] = {
        // dha dhin dhin dha | dha dhin dhin dha | dha tin tin ta | ta dhin dhin dha
        {"teentaal", {1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}},
        // tin tin na | dhi na | dhi na: sam on the khali
        {"rupak", {0.5, 0.5, 0.5, 1, 0.5, 1, 0.5}},
        // dha ge na ti | na ka dhi na
        {"keherwa", {1, 1, 0.5, 0.5, 0.5, 0.5, 1, 0.5}},
    };
    for (const auto& c : cases) {
        const host::Tala* tala = host::FindTala(c.tala);
        ASSERT_NE(tala, nullptr) << c.tala;
        EXPECT_EQ(host::TalaAccents(*tala), c.accents) << c.tala;
    }
}

} // namespace
