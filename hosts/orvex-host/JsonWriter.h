#pragma once

// A one-line JSON object writer with the number forms the host prints everywhere: floats with
// 9 significant digits and doubles with 17, so that every value reads back exactly.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class JsonWriter {
public:
    JsonWriter& BeginObject(std::string_view key = {});
    JsonWriter& EndObject();
    JsonWriter& BeginArray(std::string_view key = {});
    JsonWriter& EndArray();

    JsonWriter& Int(std::string_view key, int64_t value);
    JsonWriter& UInt(std::string_view key, uint64_t value);
    JsonWriter& Float(std::string_view key, float value);
    JsonWriter& Double(std::string_view key, double value);
    JsonWriter& Bool(std::string_view key, bool value);
    JsonWriter& String(std::string_view key, std::string_view value);
    JsonWriter& Null(std::string_view key);

    // Array elements (no key).
    JsonWriter& Int(int64_t value) { return Int({}, value); }
    JsonWriter& Float(float value) { return Float({}, value); }
    JsonWriter& String(std::string_view value) { return String({}, value); }

    const std::string& Text() const { return text_; }

private:
    void Key(std::string_view key);
    void Raw(std::string_view key, std::string_view raw);
    static std::string Quote(std::string_view text);

    std::string text_;
    bool needComma_ = false;
};

} // namespace host
