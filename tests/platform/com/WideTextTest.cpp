// Wide strings from hosts and the narrow bytes of the file system.

#include "platform/com/WideText.h"

#include <gtest/gtest.h>

namespace {

// Checks the conversion between UTF-16 and UTF-8 in both directions. Well-formed text, with
// characters of one to four bytes, must come back unchanged. Broken text must not fail as a whole:
// each unit or byte that cannot be converted becomes U+FFFD and its valid neighbours are kept.
TEST(WideText, CharactersOfEveryLengthRoundTrip) {
    const std::u16string wide = u"a\u00e9\u0924\u093e\u0932\U0001D11E"; // a é ता ल 𝄞
    const std::string narrow = com::NarrowFromWide(wide);
    EXPECT_EQ(narrow, "a\xC3\xA9\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xB2\xF0\x9D\x84\x9E");
    EXPECT_EQ(com::WideFromNarrow(narrow), wide);
}

TEST(WideText, WhatDoesNotConvertBecomesTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string narrow;
    };
    // U+FFFD is EF BF BD in UTF-8. The first literal is split because a `b` straight after \xBD
    // would be read as another hex digit.
    const Case wideCases[] = {
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate", std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},
        {"high surrogate at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xEF\xBF\xBD"},
    };
    for (const Case& c : wideCases)
        EXPECT_EQ(com::NarrowFromWide(c.wide), c.narrow) << c.name;

    struct NarrowCase {
        const char* name;
        std::string narrow;
        std::u16string wide;
    };
    // The count goes by byte, not by sequence: the two bytes E2 82 give two replacement
    // characters.
    const NarrowCase narrowCases[] = {
        {"over-long slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"truncated three-byte sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"continuation byte alone", "a\x80z", u"a\uFFFDz"},
    };
    for (const NarrowCase& c : narrowCases)
        EXPECT_EQ(com::WideFromNarrow(c.narrow), c.wide) << c.name;
}

} // namespace
