#pragma once

// Globally unique identifiers and their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/com/HResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace com {

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;

inline constexpr GUID GUID_NULL{};

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace detail

// The braced text form, hex digits of either case; nothing for anything else.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    constexpr size_t kLength = 38;
    if (text.size() != kLength || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    uint8_t bytes[16] = {};
    size_t byte = 0;
    for (size_t i = 1; i + 1 < kLength;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = detail::HexDigit(text[i]);
        const int low = detail::HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byte++] = uint8_t(high * 16 + low);
        i += 2;
    }
    GUID g;
    g.Data1 =
        uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int k = 0; k < 8; ++k)
        g.Data4[k] = bytes[8 + k];
    return g;
}

// A GUID written in code in its text form; a malformed one does not compile.
consteval GUID GuidLiteral(const char* text) {
    std::string_view view(text);
    auto parsed = ParseGuid(view);
    if (!parsed)
        throw "GuidLiteral: write {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    return *parsed;
}

// Upper-case hex, braced.
std::string StringFromCLSID(const GUID& guid);
// S_OK, or CO_E_CLASSSTRING for text that is not a braced GUID.
HRESULT CLSIDFromString(std::string_view text, CLSID* clsid);

} // namespace com
