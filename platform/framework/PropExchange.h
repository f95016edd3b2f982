#pragma once

// Property exchange: one routine of the control (DoPropExchange) serves load, save and reset.
// The exchange object decides the direction; a missing entry on load, and every entry on reset,
// takes its default.
//
// Two stores:
//  - PropertyBag: named text values, as a page gives an embedded object its parameters.
//    Booleans are written "true"/"false", numbers in decimal; a load also accepts 1/0/-1 and
//    0x-prefixed hex.
//  - BinaryStream, little-endian:
//      u32 version              the version the control exchanges first
//      then per entry, in exchange order:
//        u8  type               1 = bool, 2 = short, 3 = long
//        u8  n, n bytes         the entry's name
//        value                  bool: u8 0/1; short: i16; long: i32
//    A load reads records until the data ends; a record cut short ends the read, and the
//    entries it did not reach take their defaults.

#include "platform/framework/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framework {

class PropertyBag {
public:
    std::optional<std::string> Get(const std::string& name) const;
    void Set(const std::string& name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

struct BinaryStream {
    std::vector<uint8_t> bytes;
};

class PropExchange {
public:
    enum class Mode { Load, Save, Reset };
    enum class ValueType : uint8_t { Bool = 1, Short = 2, Long = 3 };

    virtual ~PropExchange() = default;
    Mode GetMode() const { return mode_; }
    bool IsLoading() const { return mode_ != Mode::Save; }

    // Loads (or resets) or saves one integer entry; returns whether a stored value was used.
    bool ExchangeInteger(const char* name, ValueType type, int64_t& value, int64_t defaultValue);
    // The version: loading keeps the stored one (the current one when none is stored), saving
    // writes `current`.
    void ExchangeVersion(uint32_t& version, uint32_t current);

protected:
    explicit PropExchange(Mode mode) : mode_(mode) {}
    virtual std::optional<int64_t> Read(const char* name, ValueType type) = 0;
    virtual void Write(const char* name, ValueType type, int64_t value) = 0;
    virtual std::optional<uint32_t> ReadVersion() = 0;
    virtual void WriteVersion(uint32_t version) = 0;

private:
    Mode mode_;
};

class BagExchange : public PropExchange {
public:
    BagExchange(PropertyBag& bag, Mode mode) : PropExchange(mode), bag_(bag) {}

protected:
    std::optional<int64_t> Read(const char* name, ValueType type) override;
    void Write(const char* name, ValueType type, int64_t value) override;
    std::optional<uint32_t> ReadVersion() override;
    void WriteVersion(uint32_t version) override;

private:
    PropertyBag& bag_;
};

class StreamExchange : public PropExchange {
public:
    StreamExchange(BinaryStream& stream, Mode mode);

protected:
    std::optional<int64_t> Read(const char* name, ValueType type) override;
    void Write(const char* name, ValueType type, int64_t value) override;
    std::optional<uint32_t> ReadVersion() override;
    void WriteVersion(uint32_t version) override;

private:
    BinaryStream& stream_;
    std::optional<uint32_t> loadedVersion_;
    std::vector<std::pair<std::string, int64_t>> loaded_;
};

// Reset mode needs no store: every entry takes its default.
class ResetExchange : public PropExchange {
public:
    ResetExchange() : PropExchange(Mode::Reset) {}

protected:
    std::optional<int64_t> Read(const char*, ValueType) override { return std::nullopt; }
    void Write(const char*, ValueType, int64_t) override {}
    std::optional<uint32_t> ReadVersion() override { return std::nullopt; }
    void WriteVersion(uint32_t) override {}
};

constexpr uint32_t MakeVersion(uint16_t major, uint16_t minor) {
    return (uint32_t(major) << 16) | minor;
}

bool PX_Bool(PropExchange& px, const char* name, BOOL& value, BOOL defaultValue);
bool PX_Short(PropExchange& px, const char* name, short& value, short defaultValue);
bool PX_Long(PropExchange& px, const char* name, LONG& value, LONG defaultValue);
// An OLE_COLOR persisted as a long (its bit pattern).
bool PX_Color(PropExchange& px, const char* name, OLE_COLOR& value, OLE_COLOR defaultValue);

} // namespace framework
