// Conversions of automation values, as the dispatch map applies them to puts and arguments.

#include "platform/framework/Variant.h"
#include "platform/framework/Colors.h"

#include <gtest/gtest.h>

namespace {

using framework::Variant;
using framework::VarType;

// Runs a table of conversions between automation types, then a few colour translations. Each row
// passes through ConvertTo, and both the resulting type and its printed text are compared, so the
// right text in the wrong type still fails. Rows that must not convert have to give an empty
// result, not a clamped or rounded value.
TEST(VariantTest, Conversions) {
    struct Case {
        Variant from;
        VarType to;
        bool converts;
        const char* text; // the converted value as a host prints it
    };
    // Limits are tried from both sides: 32767 fits a Short and 32768 does not, 2.0 converts and
    // 2.5 does not. Colour and Long share their 32 bits, so 0x80000005 reads as 2147483653 -
    // 4294967296 = -2147483643. Float prints with up to 9 significant digits and Double with up to
    // 17, which is why 0.1 shows its rounding.
    const Case cases[] = {
        {Variant::Text("true"), VarType::Bool, true, "true"},
        {Variant::Text("FALSE"), VarType::Bool, true, "false"},
        {Variant::Text("-1"), VarType::Bool, true, "true"},
        {Variant::Text("maybe"), VarType::Bool, false, ""},
        {Variant::Long(0), VarType::Bool, true, "false"},
        {Variant::Bool(true), VarType::Short, true, "-1"},
        {Variant::Long(32767), VarType::Short, true, "32767"},
        {Variant::Long(32768), VarType::Short, false, ""},
        {Variant::Double(2.0), VarType::Short, true, "2"},
        {Variant::Double(2.5), VarType::Short, false, ""},
        {Variant::Text("0x10"), VarType::Long, true, "16"},
        {Variant::Text("12abc"), VarType::Long, false, ""},
        {Variant::Text(""), VarType::Long, false, ""},
        {Variant::Color(0x80000005), VarType::Long, true, "-2147483643"},
        {Variant::Long(-2147483643), VarType::Color, true, "0x80000005"},
        {Variant::Text("0x00FF00FF"), VarType::Color, true, "0x00FF00FF"},
        {Variant::Double(0.1), VarType::Float, true, "0.100000001"},
        {Variant::Float(0.1f), VarType::Double, true, "0.10000000149011612"},
        {Variant::Text("1e400"), VarType::Double, false, ""},
        {Variant::Text("1e39"), VarType::Float, false, ""},
        {Variant::Text("0xFFFFFFFF"), VarType::Color, true, "0xFFFFFFFF"},
        {Variant::Text("0x100000000"), VarType::Color, false, ""},
        {Variant::Text("0xFFFFFFFFFFFFFFFF"), VarType::Long, false, ""},
        {Variant::Text("0.25"), VarType::Float, true, "0.25"},
        {Variant::Long(7), VarType::Text, true, "7"},
        {Variant(), VarType::Long, false, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        auto converted = k.from.ConvertTo(k.to);
        // A mismatch ends the loop, so later rows are not tried; the index in the message counts
        // from 0.
        ASSERT_EQ(converted.has_value(), k.converts) << "case " << i << ": " << k.from.ToString();
        // The text of a refused row is not compared and is left empty in the table.
        if (converted) {
            EXPECT_EQ(converted->Type(), k.to) << "case " << i;
            EXPECT_EQ(converted->ToString(), k.text) << "case " << i;
        }
    }
}

TEST(TranslateColorTest, RgbPassesThroughAndSystemIndicesMapThroughTheTable) {
    EXPECT_EQ(framework::TranslateColor(0x00FFFFFF), gfx::Rgb(255, 255, 255));
    EXPECT_EQ(framework::TranslateColor(0x000000FF), gfx::Rgb(255, 0, 0)); // 0x00BBGGRR
    // The middle byte is green: 0xA0 is 160.
    EXPECT_EQ(framework::TranslateColor(0x00A000), gfx::Rgb(0, 160, 0));
    // With the top byte 0x80 the low byte is an index into the system colours, here 5, and not a
    // red value.
    EXPECT_EQ(framework::TranslateColor(0x80000005), gfx::Rgb(255, 255, 255)); // window
    EXPECT_EQ(framework::TranslateColor(0x80000008), gfx::Rgb(0, 0, 0));       // window text
    EXPECT_EQ(framework::TranslateColor(0x800000FF), gfx::Rgb(0, 0, 0));       // no such index
}

} // namespace
