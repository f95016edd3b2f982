/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Each direction decodes a code
 * point from its input, swaps a malformed one for U+FFFD, and hands it to the append helper of the
 * other encoding. Nothing is kept between calls, so a pair or sequence split over two calls is
 * replaced, not joined.
 */
#include "platform/com/WideText.h"

#include <cstdint>

namespace com {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
} // namespace

std::string NarrowFromWide(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (IsHigh(wide[i]) && i + 1 < wide.size() && IsLow(wide[i + 1])) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i
            // then skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHigh(wide[i]) || IsLow(wide[i])) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string WideFromNarrow(std::string_view narrow) {
    std::u16string out;
    out.reserve(narrow.size());
    size_t i = 0;
    while (i < narrow.size()) {
        const auto lead = uint8_t(narrow[i]);
        // C0 and C1 could only begin over-long forms, and F5 upwards would pass U+10FFFF, so they
        // get 0 like a stray continuation byte.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        // The size test also keeps narrow[i + k] in bounds. One byte is consumed per failure, so a
        // final E2 82 becomes two U+FFFD.
        if (length == 0 || i + length > narrow.size()) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // The shift leaves the lead's payload bits: 0x0F for length 3. E2 82 AC runs 0x2, 0x82,
        // 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = uint8_t(narrow[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = c << 6 | (next & 0x3F);
        }
        // Over-long forms, surrogates and values past U+10FFFF are not characters.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

} // namespace com
