/*
 * Builds JSON text by appending to one string, with a single flag, needComma_, that says whether
 * the next item must be preceded by a comma. Scalar values pass through Raw, which calls Key for
 * the comma and the name and then sets the flag; opening a container clears it and closing one
 * sets it. Nesting is not checked, so callers must pair each Begin with its End.
 */
#include "hosts/orvex-host/JsonWriter.h"

#include "platform/framework/Variant.h"

#include <cmath>
#include <cstdio>

namespace host {

// An empty key means an array element and writes no name. With the flag clear, Int("a", 1) then
// Int("b", 2) appends "a":1,"b":2.
void JsonWriter::Key(std::string_view key) {
    if (needComma_)
        text_ += ',';
    if (!key.empty()) {
        text_ += Quote(key);
        text_ += ':';
    }
}

// The raw text goes in unescaped, so it must already be valid JSON; String quotes its value first.
void JsonWriter::Raw(std::string_view key, std::string_view raw) {
    Key(key);
    text_ += raw;
    needComma_ = true;
}

std::string JsonWriter::Quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Bytes of 0x80 and above are taken as Latin-1, so the output stays valid JSON
            // whatever bytes a path or a name holds.
            if (c < 0x20 || c >= 0x80) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

JsonWriter& JsonWriter::BeginObject(std::string_view key) {
    Key(key);
    text_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    text_ += '}';
    // The closed container is itself an item of its parent, so whatever follows it needs a comma.
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray(std::string_view key) {
    Key(key);
    text_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    text_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Int(std::string_view key, int64_t value) {
    Raw(key, std::to_string(value));
    return *this;
}

JsonWriter& JsonWriter::UInt(std::string_view key, uint64_t value) {
    Raw(key, std::to_string(value));
    return *this;
}

// JSON has no infinities or NaN; they are written as strings so the output stays valid.
JsonWriter& JsonWriter::Float(std::string_view key, float value) {
    if (!std::isfinite(value))
        return String(key, framework::FormatFloat(value));
    Raw(key, framework::FormatFloat(value));
    return *this;
}

JsonWriter& JsonWriter::Double(std::string_view key, double value) {
    if (!std::isfinite(value))
        return String(key, framework::FormatDouble(value));
    Raw(key, framework::FormatDouble(value));
    return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
    Raw(key, value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view value) {
    Raw(key, Quote(value));
    return *this;
}

JsonWriter& JsonWriter::Null(std::string_view key) {
    Raw(key, "null");
    return *this;
}

} // namespace host
