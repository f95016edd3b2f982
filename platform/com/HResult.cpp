/*
 * Turns a result code into text for people by walking a fixed table of names, and falls back to
 * the bare hex when the table has no row for the code.
 */
#include "platform/com/HResult.h"

#include <cstdio>

namespace com {

namespace {
struct Named {
    HRESULT code;
    const char* name;
};
// The codes are all different, so the order of the rows does not matter. A code without a row
// still formats, as hex alone.
constexpr Named kNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
    {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
    {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
    {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
    {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
    {TYPE_E_REGISTRYACCESS, "TYPE_E_REGISTRYACCESS"},
    {TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED"},
    {TYPE_E_INVALIDSTATE, "TYPE_E_INVALIDSTATE"},
    {TYPE_E_CANTLOADLIBRARY, "TYPE_E_CANTLOADLIBRARY"},
};
} // namespace

std::string FormatHResult(HRESULT hr) {
    char hex[16];
    // The cast to unsigned makes a negative code print as its 32 bits: E_FAIL gives 0x80004005.
    // Ten characters and the terminator fit in the buffer.
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(uint32_t(hr)));
    for (const Named& n : kNames)
        if (n.code == hr)
            return std::string(n.name) + " (" + hex + ")";
    return hex;
}

} // namespace com
