#pragma once

#include "platform/framework/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace framework {

// Text is narrow, in the bytes the file system uses (UTF-8); WideText is the wide form a host
// with wide strings passes (UTF-16). Each converts to the other, and a wide argument reaches the
// control narrow, as its text fields are.
enum class VarType { Empty, Bool, Short, Long, Float, Double, Text, Color, WideText };

const char* VarTypeName(VarType type);

// A value as it crosses the automation interface.
class Variant {
public:
    Variant() = default;
    static Variant Bool(bool v) { return Variant(Storage(std::in_place_index<1>, v)); }
    static Variant Short(int16_t v) { return Variant(Storage(std::in_place_index<2>, v)); }
    static Variant Long(int32_t v) { return Variant(Storage(std::in_place_index<3>, v)); }
    static Variant Float(float v) { return Variant(Storage(std::in_place_index<4>, v)); }
    static Variant Double(double v) { return Variant(Storage(std::in_place_index<5>, v)); }
    static Variant Text(std::string v) {
        return Variant(Storage(std::in_place_index<6>, std::move(v)));
    }
    static Variant Color(OLE_COLOR v) { return Variant(Storage(std::in_place_index<7>, v)); }
    static Variant WideText(std::u16string v) {
        return Variant(Storage(std::in_place_index<8>, std::move(v)));
    }

    VarType Type() const { return static_cast<VarType>(value_.index()); }

    // The value converted to `type`, or nothing when it does not convert: text that is not a
    // number, a number outside the target's range, a fraction given for an integer.
    std::optional<Variant> ConvertTo(VarType type) const;

    // Accessors for a value already of that type.
    bool GetBool() const { return std::get<1>(value_); }
    int16_t GetShort() const { return std::get<2>(value_); }
    int32_t GetLong() const { return std::get<3>(value_); }
    float GetFloat() const { return std::get<4>(value_); }
    double GetDouble() const { return std::get<5>(value_); }
    const std::string& GetText() const { return std::get<6>(value_); }
    OLE_COLOR GetColor() const { return std::get<7>(value_); }
    const std::u16string& GetWideText() const { return std::get<8>(value_); }

    // The value as a host prints it: true/false, integers, floats with 9 significant digits
    // and doubles with 17 (so every value reads back exactly), text as it is, colours in hex.
    std::string ToString() const;

private:
    using Storage = std::variant<std::monostate, bool, int16_t, int32_t, float, double, std::string,
                                 OLE_COLOR, std::u16string>;
    explicit Variant(Storage v) : value_(std::move(v)) {}
    Storage value_;
};

// Formats a float with 9 significant digits and a double with 17, the shortest forms that
// always read back to the same value.
std::string FormatFloat(float value);
std::string FormatDouble(double value);

} // namespace framework
