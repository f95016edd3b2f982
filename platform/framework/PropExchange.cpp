/*
 * Moves a control's persisted values to and from a property bag or a binary stream. The PX_
 * helpers pass each value to ExchangeInteger, which saves, loads or resets it by mode, so one
 * sequence of calls serves all three. BagExchange and StreamExchange supply the reading and
 * writing beneath it. A stream is parsed whole when its exchange is constructed, so loads may ask
 * for names in any order, but a save must write the version first because loading takes the first
 * four bytes as the version.
 */
#include "platform/framework/PropExchange.h"

#include "platform/framework/Variant.h"

#include <cstring>
#include <strings.h>

namespace framework {

// Names are matched without regard to case, as a page's object parameters are.
std::optional<std::string> PropertyBag::Get(const std::string& name) const {
    for (const auto& [key, value] : entries_)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

void PropertyBag::Set(const std::string& name, std::string value) {
    for (auto& [key, stored] : entries_)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            // The key keeps the spelling and place it first had; only the value changes.
            stored = std::move(value);
            return;
        }
    entries_.emplace_back(name, std::move(value));
}

// True means the value went to or came from the store. On a load, a name that is absent or does
// not convert gives the default and false.
bool PropExchange::ExchangeInteger(const char* name, ValueType type, int64_t& value,
                                   int64_t defaultValue) {
    switch (mode_) {
    case Mode::Save:
        Write(name, type, value);
        return true;
    case Mode::Reset:
        value = defaultValue;
        return false;
    case Mode::Load:
        if (auto stored = Read(name, type)) {
            value = *stored;
            return true;
        }
        value = defaultValue;
        return false;
    }
    return false;
}

void PropExchange::ExchangeVersion(uint32_t& version, uint32_t current) {
    if (mode_ == Mode::Save) {
        WriteVersion(current);
        return;
    }
    // Data without a readable version is taken to be of the current one.
    version = mode_ == Mode::Load ? ReadVersion().value_or(current) : current;
}

// --- Property bag ---------------------------------------------------------------------------

namespace {
constexpr const char* kBagVersionName = "_Version";

std::optional<int64_t> BagValue(const std::string& text, PropExchange::ValueType type) {
    VarType target = type == PropExchange::ValueType::Bool    ? VarType::Bool
                     : type == PropExchange::ValueType::Short ? VarType::Short
                                                              : VarType::Long;
    auto converted = Variant::Text(text).ConvertTo(target);
    if (!converted)
        return std::nullopt;
    switch (target) {
    case VarType::Bool:
        return converted->GetBool() ? 1 : 0;
    case VarType::Short:
        return converted->GetShort();
    default:
        return converted->GetLong();
    }
}
} // namespace

std::optional<int64_t> BagExchange::Read(const char* name, ValueType type) {
    if (auto text = bag_.Get(name))
        return BagValue(*text, type);
    return std::nullopt;
}

void BagExchange::Write(const char* name, ValueType type, int64_t value) {
    bag_.Set(name, type == ValueType::Bool ? (value ? "true" : "false") : std::to_string(value));
}

std::optional<uint32_t> BagExchange::ReadVersion() {
    if (auto text = bag_.Get(kBagVersionName))
        if (auto v = Variant::Text(*text).ConvertTo(VarType::Color))
            return v->GetColor();
    return std::nullopt;
}

void BagExchange::WriteVersion(uint32_t version) {
    bag_.Set(kBagVersionName, std::to_string(version));
}

// --- Binary stream --------------------------------------------------------------------------

namespace {

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Take(size_t n, const uint8_t*& out) {
        // Compares with what is left instead of adding to pos_, so a large n cannot overflow; a
        // refused take moves nothing.
        if (bytes_.size() - pos_ < n)
            return false;
        out = bytes_.data() + pos_;
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// Joins n bytes, lowest first, as a signed number. For n = 2, FE FF gives 0xFFFE; bit 15 is set,
// so the bits from 16 up are filled and the result is -2. At n = 8 there is nothing to fill, and a
// shift by 64 would be undefined.
int64_t LittleEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    // Sign-extend the field to its width.
    if (n < 8 && (v >> (8 * n - 1)) & 1)
        v |= ~uint64_t(0) << (8 * n);
    return int64_t(v);
}

void PutLittleEndian(std::vector<uint8_t>& out, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

size_t WidthOf(PropExchange::ValueType type) {
    switch (type) {
    case PropExchange::ValueType::Bool:
        return 1;
    case PropExchange::ValueType::Short:
        return 2;
    case PropExchange::ValueType::Long:
        return 4;
    }
    return 0;
}

} // namespace

StreamExchange::StreamExchange(BinaryStream& stream, Mode mode)
    : PropExchange(mode), stream_(stream) {
    if (mode == Mode::Save) {
        stream_.bytes.clear();
        return;
    }
    if (mode != Mode::Load)
        return;
    Reader reader(stream_.bytes);
    const uint8_t* p = nullptr;
    if (!reader.Take(4, p))
        return;
    loadedVersion_ = uint32_t(LittleEndian(p, 4));
    // A record is a type byte, a name length byte, the name, then the value, lowest byte first: a
    // Short 300 named Gap takes 7 bytes, ending 2C 01. A cut-off record or unknown type ends the
    // loop, since the next record's start cannot be told; records read before it are kept.
    while (!reader.AtEnd()) {
        const uint8_t* header = nullptr;
        const uint8_t* name = nullptr;
        const uint8_t* value = nullptr;
        if (!reader.Take(2, header))
            break;
        auto type = ValueType(header[0]);
        size_t width = WidthOf(type);
        if (width == 0 || !reader.Take(header[1], name) || !reader.Take(width, value))
            break;
        loaded_.emplace_back(std::string(reinterpret_cast<const char*>(name), header[1]),
                             width == 1 ? int64_t(value[0] != 0) : LittleEndian(value, width));
    }
}

// Unlike in the bag, names must match in case. The type asked for is ignored: the value was
// decoded by the type stored with it.
std::optional<int64_t> StreamExchange::Read(const char* name, ValueType) {
    for (const auto& [key, value] : loaded_)
        if (key == name)
            return value;
    return std::nullopt;
}

void StreamExchange::Write(const char* name, ValueType type, int64_t value) {
    size_t length = std::strlen(name);
    // The length is stored in one byte; 256 would wrap to 0 and the name's bytes would be read as
    // the value.
    if (length > 255)
        length = 255;
    stream_.bytes.push_back(uint8_t(type));
    stream_.bytes.push_back(uint8_t(length));
    stream_.bytes.insert(stream_.bytes.end(), name, name + length);
    PutLittleEndian(stream_.bytes, uint64_t(value), WidthOf(type));
}

std::optional<uint32_t> StreamExchange::ReadVersion() {
    return loadedVersion_;
}

void StreamExchange::WriteVersion(uint32_t version) {
    PutLittleEndian(stream_.bytes, version, 4);
}

// --- Helpers --------------------------------------------------------------------------------

bool PX_Bool(PropExchange& px, const char* name, BOOL& value, BOOL defaultValue) {
    int64_t v = value;
    bool stored = px.ExchangeInteger(name, PropExchange::ValueType::Bool, v, defaultValue);
    // Forces 1 or 0 in every mode, so a field holding 5 becomes 1 even on a save.
    value = v != 0 ? 1 : 0;
    return stored;
}

bool PX_Short(PropExchange& px, const char* name, short& value, short defaultValue) {
    int64_t v = value;
    bool stored = px.ExchangeInteger(name, PropExchange::ValueType::Short, v, defaultValue);
    value = short(v);
    return stored;
}

bool PX_Long(PropExchange& px, const char* name, LONG& value, LONG defaultValue) {
    int64_t v = value;
    bool stored = px.ExchangeInteger(name, PropExchange::ValueType::Long, v, defaultValue);
    value = LONG(v);
    return stored;
}

// Travels as a Long: the stream bytes 05 00 00 80 load as a negative number, and the cast back to
// OLE_COLOR gives 0x80000005 again.
bool PX_Color(PropExchange& px, const char* name, OLE_COLOR& value, OLE_COLOR defaultValue) {
    LONG asLong = LONG(value);
    bool stored = PX_Long(px, name, asLong, LONG(defaultValue));
    value = OLE_COLOR(asLong);
    return stored;
}

} // namespace framework
