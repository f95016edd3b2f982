/*
 * Converts a Variant from one type to another and formats it as text. ConvertTo takes its number
 * from IntegerOf for Short, Long and Color and from RealOf for Bool, Float and Double, and these
 * two read text through ParseInteger and ParseReal. Wide text is narrowed and then treated as
 * Text. A value that does not parse or fit gives an empty optional, not a default.
 */
#include "platform/framework/Variant.h"

#include "platform/com/WideText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace framework {

namespace {

// The number must run to the end of the text: "12" gives 12, "12px" nothing. Hex stays unsigned,
// so "0xFFFFFFFF" gives 4294967295 and the caller decides whether that fits. A bare "0x" is too
// short for the hex branch and fails as decimal, at the x.
std::optional<int64_t> ParseInteger(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoull and strtoll leave errno alone on success, so a stale value would make a good number
    // look out of range.
    errno = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) {
        // Hex is a bit pattern of at most 32 bits (a colour, a flags word); more is no value.
        const unsigned long long pattern = std::strtoull(begin, &end, 16);
        if (errno != 0 || end == begin || *end != '\0' ||
            pattern > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        return int64_t(pattern);
    }
    const long long value = std::strtoll(begin, &end, 10);
    if (errno != 0 || end == begin || *end != '\0')
        return std::nullopt;
    return value;
}

// Integers go first, which gives hex its bit-pattern reading. strtod also accepts "inf" and "nan",
// so a result need not be finite.
std::optional<double> ParseReal(const std::string& text) {
    if (auto integer = ParseInteger(text))
        return double(*integer);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end == text.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

// The words match in any case; otherwise a non-zero integer is true, so "-1" and "0x10" are true.
// "0.5" gives nothing here.
std::optional<bool> ParseBool(const std::string& text) {
    if (strcasecmp(text.c_str(), "true") == 0)
        return true;
    if (strcasecmp(text.c_str(), "false") == 0)
        return false;
    if (auto integer = ParseInteger(text))
        return *integer != 0;
    return std::nullopt;
}

// An exact integer view of a numeric value; fractions and non-numbers give nothing.
std::optional<int64_t> IntegerOf(const Variant& v) {
    switch (v.Type()) {
    case VarType::Bool:
        // True counts as -1, the automation TRUE, so a Bool converted to Long or Double gives -1,
        // not 1.
        return v.GetBool() ? -1 : 0;
    case VarType::Short:
        return v.GetShort();
    case VarType::Long:
        return v.GetLong();
    case VarType::Color:
        return int64_t(v.GetColor());
    case VarType::Float:
    case VarType::Double: {
        double d = v.Type() == VarType::Float ? double(v.GetFloat()) : v.GetDouble();
        // Below 9.0e15, just under 2^53, a double holds each whole number exactly. 2.0 gives 2,
        // while 2.5, NaN and infinity give nothing.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return int64_t(d);
    }
    case VarType::Text:
        // Text must be written as an integer: "2.0" gives nothing, although the Double 2.0 gives
        // 2.
        return ParseInteger(v.GetText());
    case VarType::WideText:
        return ParseInteger(v.ToString());
    case VarType::Empty:
        break;
    }
    return std::nullopt;
}

std::optional<double> RealOf(const Variant& v) {
    switch (v.Type()) {
    case VarType::Float:
        return double(v.GetFloat());
    case VarType::Double:
        return v.GetDouble();
    case VarType::Text:
        return ParseReal(v.GetText());
    case VarType::WideText:
        return ParseReal(v.ToString());
    case VarType::Empty:
        return std::nullopt;
    default:
        if (auto integer = IntegerOf(v))
            return double(*integer);
        return std::nullopt;
    }
}

} // namespace

const char* VarTypeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return "empty";
    case VarType::Bool:
        return "bool";
    case VarType::Short:
        return "short";
    case VarType::Long:
        return "long";
    case VarType::Float:
        return "float";
    case VarType::Double:
        return "double";
    case VarType::Text:
        return "text";
    case VarType::Color:
        return "colour";
    case VarType::WideText:
        return "wide text";
    }
    return "?";
}

std::optional<Variant> Variant::ConvertTo(VarType type) const {
    if (type == Type())
        return *this;
    // Recurses once at most, since the narrowed value is Text. A Text target skips this and is
    // narrowed by ToString below.
    if (Type() == VarType::WideText && type != VarType::Text)
        return Variant::Text(ToString()).ConvertTo(type);
    switch (type) {
    case VarType::Empty:
        return Variant();
    case VarType::WideText:
        return Variant::WideText(com::WideFromNarrow(ToString()));
    case VarType::Bool: {
        // ParseBool handles the words; text it refuses may still be a real number, so "0.5" goes
        // on to RealOf and becomes true.
        if (Type() == VarType::Text)
            if (auto b = ParseBool(GetText()))
                return Variant::Bool(*b);
        if (auto r = RealOf(*this))
            return Variant::Bool(*r != 0.0);
        return std::nullopt;
    }
    case VarType::Short: {
        auto i = IntegerOf(*this);
        // No bit-pattern reading here: "0xFFFF" is 65535 and is refused, not turned into -1.
        if (!i || *i < std::numeric_limits<int16_t>::min() ||
            *i > std::numeric_limits<int16_t>::max())
            return std::nullopt;
        return Variant::Short(int16_t(*i));
    }
    case VarType::Long: {
        auto i = IntegerOf(*this);
        // A hex value up to 0xFFFFFFFF is taken as its bit pattern, as colours are written.
        if (!i || *i < std::numeric_limits<int32_t>::min() ||
            *i > int64_t(std::numeric_limits<uint32_t>::max()))
            return std::nullopt;
        // Values above INT32_MAX wrap: "0xFFFFFFFF" is 4294967295 and becomes -1. Negative values
        // come through the two casts unchanged.
        return Variant::Long(int32_t(uint32_t(*i)));
    }
    case VarType::Color: {
        auto i = IntegerOf(*this);
        if (!i || *i < std::numeric_limits<int32_t>::min() ||
            *i > int64_t(std::numeric_limits<uint32_t>::max()))
            return std::nullopt;
        // A negative Long gives its bit pattern, so -2147483643 becomes 0x80000005, a system
        // colour.
        return Variant::Color(OLE_COLOR(uint32_t(*i)));
    }
    case VarType::Float: {
        auto r = RealOf(*this);
        // A finite value beyond a float's range has no float (the conversion is undefined).
        if (!r || (std::isfinite(*r) && std::fabs(*r) > double(std::numeric_limits<float>::max())))
            return std::nullopt;
        // Infinity and NaN pass the range test and stay as they are; 1e39 does not.
        return Variant::Float(float(*r));
    }
    case VarType::Double: {
        auto r = RealOf(*this);
        if (!r)
            return std::nullopt;
        return Variant::Double(*r);
    }
    case VarType::Text:
        return Variant::Text(ToString());
    }
    return std::nullopt;
}

std::string FormatFloat(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    return buffer;
}

std::string FormatDouble(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Going through text can lose a conversion: a Bool converts to Long directly, but its text "true"
// does not. Colours keep the 0x prefix so that ParseInteger reads them back as hex.
std::string Variant::ToString() const {
    switch (Type()) {
    case VarType::Empty:
        return "";
    case VarType::Bool:
        return GetBool() ? "true" : "false";
    case VarType::Short:
        return std::to_string(GetShort());
    case VarType::Long:
        return std::to_string(GetLong());
    case VarType::Float:
        return FormatFloat(GetFloat());
    case VarType::Double:
        return FormatDouble(GetDouble());
    case VarType::Text:
        return GetText();
    case VarType::WideText:
        return com::NarrowFromWide(GetWideText());
    case VarType::Color: {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%08X", GetColor());
        return buffer;
    }
    }
    return "";
}

} // namespace framework
