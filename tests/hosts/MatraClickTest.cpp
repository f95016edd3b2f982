// Which click a matra gets, and the click's shape.

#include "hosts/orvex-host/MatraClick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using host::ClickKind;

TEST(MatraClickTest, SamIsAccentedKhaliIsSofterAndSamWinsOverKhali) {
    struct Case {
        const char* tala;
        int beats;
        int matra;
        ClickKind kind;
    };
    // Matra 9 of teentaal is khali in 16 beats but Tali in 12, because the tala's division counts
    // only for its own cycle length. Tali is also the click of ordinary matras such as 10. Matras
    // count from 1 to beats, so 0 and 17 give None.
    const Case cases[] = {
        {"teentaal", 16, 1, ClickKind::Sam},
        {"teentaal", 16, 5, ClickKind::Tali},
        {"teentaal", 16, 9, ClickKind::Khali},
        {"teentaal", 16, 10, ClickKind::Tali},
        {"rupak", 7, 1, ClickKind::Sam}, // its sam is its khali
        {"rupak", 7, 4, ClickKind::Tali},
        {"ektaal", 12, 3, ClickKind::Khali},
        {"ektaal", 12, 7, ClickKind::Khali},
        {"teentaal", 12, 9, ClickKind::Tali}, // not its cycle
        {nullptr, 8, 1, ClickKind::Sam},
        {nullptr, 8, 5, ClickKind::Tali},
        {"teentaal", 16, 17, ClickKind::None},
        {"teentaal", 16, 0, ClickKind::None},
    };
    for (const Case& c : cases) {
        // A null tala stands for a beat count alone, where only matra 1 stands out.
        const host::Tala* tala = c.tala ? host::FindTala(c.tala) : nullptr;
        EXPECT_EQ(host::ClickOfMatra(tala, c.beats, c.matra), c.kind)
            << (c.tala ? c.tala : "no tala") << " of " << c.beats << ", matra " << c.matra;
    }
}

TEST(MatraClickTest, AClickIsLoudestAtItsFirstFrameAndSamLoudestOfAll) {
    // Widening to int first keeps the magnitude of -32768 representable.
    auto peak = [](ClickKind kind) {
        const std::vector<int16_t> s = host::ClickSamples(kind, 44100);
        int most = 0;
        for (int16_t v : s)
            most = std::max(most, std::abs(int(v)));
        EXPECT_EQ(std::abs(int(s[0])), most);
        // Two channels at 44100 Hz for a fiftieth of a second make 1764 values.
        EXPECT_LT(s.size(), size_t(2 * 44100 / 50)) << "shorter than 20 ms";
        return most;
    };
    const int sam = peak(ClickKind::Sam), tali = peak(ClickKind::Tali),
              khali = peak(ClickKind::Khali);
    // Together these give a strict order, sam over tali over khali.
    EXPECT_GT(sam, tali);
    EXPECT_GT(tali, khali);
}

} // namespace
