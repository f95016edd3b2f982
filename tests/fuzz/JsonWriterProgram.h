#pragma once

// The input of the JSON writer's fuzz target: a program of one-byte operations, each followed
// by its operands. A text operand is a length byte and that many bytes; a number is its bytes
// in machine order. Values inside an object take a key (a text operand) first.

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

enum class JsonOp : uint8_t {
    BeginObject,
    EndObject,
    BeginArray,
    EndArray,
    Int,
    UInt,
    Float,
    Double,
    Bool,
    String,
    Null,
    Count
};

// Writes programs, for the seed corpus.
class JsonProgram {
public:
    JsonProgram& Op(JsonOp op) {
        bytes_ += char(op);
        return *this;
    }
    JsonProgram& Text(const std::string& text) {
        bytes_ += char(text.size() < 255 ? text.size() : 255);
        bytes_ += text.substr(0, 255);
        return *this;
    }
    template <typename Number> JsonProgram& Value(Number value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes_.append(raw, sizeof raw);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace fuzz
