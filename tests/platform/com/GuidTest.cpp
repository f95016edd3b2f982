// GUIDs in their text form.

#include "platform/com/Guid.h"

#include <gtest/gtest.h>

namespace {

// Checks that class ids pass between text and binary in both directions, that malformed text
// leaves the caller's output alone, and that result codes print with their values. The literal is
// given in lower case and the printed form comes back in upper case, so the string comparison pins
// the case while the field comparisons pin the byte order.
TEST(Guid, TextFormRoundTripsInUpperCase) {
    constexpr com::GUID g = com::GuidLiteral("{7dd95801-9882-11cf-9fa9-00aa006c42c4}");
    EXPECT_EQ(g.Data1, 0x7DD95801u);
    EXPECT_EQ(g.Data2, 0x9882u);
    EXPECT_EQ(g.Data3, 0x11CFu);
    EXPECT_EQ(g.Data4[0], 0x9Fu);
    EXPECT_EQ(g.Data4[7], 0xC4u);
    EXPECT_EQ(com::StringFromCLSID(g), "{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
    com::CLSID back;
    ASSERT_EQ(com::CLSIDFromString(com::StringFromCLSID(g), &back), com::S_OK);
    EXPECT_EQ(back, g);
}

TEST(Guid, MalformedTextIsRefused) {
    const char* cases[] = {
        "",
        "7DD95801-9882-11CF-9FA9-00AA006C42C4",    // no braces
        "{7DD95801-9882-11CF-9FA9-00AA006C42C4",   // no closing brace
        "{7DD95801-9882-11CF-9FA9-00AA006C42C}",   // one digit short
        "{7DD95801-9882-11CF-9FA9-00AA006C42C4A}", // one digit long
        "{7DD95801+9882-11CF-9FA9-00AA006C42C4}",  // wrong separator
        "{7DD9580G-9882-11CF-9FA9-00AA006C42C4}",  // not hex
        "{7DD958019882-11CF-9FA9-00AA006C42C4-}",  // separator moved
    };
    for (const char* text : cases) {
        // Starts from a nonzero id, so a parser that wrote a partial or zeroed result before
        // refusing the text would fail the second comparison.
        com::CLSID clsid = com::GuidLiteral("{00000000-0000-0000-0000-000000000001}");
        EXPECT_EQ(com::CLSIDFromString(text, &clsid), com::CO_E_CLASSSTRING) << text;
        EXPECT_EQ(clsid, com::GuidLiteral("{00000000-0000-0000-0000-000000000001}")) << text;
    }
}

TEST(HResult, NamedCodesPrintWithTheirValue) {
    EXPECT_EQ(com::FormatHResult(com::S_OK), "S_OK (0x00000000)");
    EXPECT_EQ(com::FormatHResult(com::SELFREG_E_CLASS), "SELFREG_E_CLASS (0x80040201)");
    // A code without a name prints as bare hexadecimal, with no parentheses.
    EXPECT_EQ(com::FormatHResult(com::MakeHResult(0x80041234)), "0x80041234");
    // S_FALSE is nonzero yet a success: the sign bit decides, not equality with S_OK.
    EXPECT_TRUE(com::SUCCEEDED(com::S_FALSE));
    EXPECT_TRUE(com::FAILED(com::SELFREG_E_TYPELIB));
}

} // namespace
