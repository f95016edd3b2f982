/*
 * Converts GUIDs to their braced text and back; parsing goes through ParseGuid, whose empty result
 * becomes an error code.
 */
#include "platform/com/Guid.h"

#include <cstdio>

namespace com {

std::string StringFromCLSID(const GUID& g) {
    // Two braces, 32 digits and four dashes make 38 characters, plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

HRESULT CLSIDFromString(std::string_view text, CLSID* clsid) {
    if (clsid == nullptr)
        return E_POINTER;
    auto parsed = ParseGuid(text);
    if (!parsed)
        return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

} // namespace com
