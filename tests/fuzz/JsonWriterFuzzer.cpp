// The inspector's JSON writer driven by a program of any bytes (JsonWriterProgram.h). What it
// writes must parse as JSON and give back every key and value it was handed: texts as their
// bytes taken as Latin-1, numbers exactly, non-finite numbers as their text.

#include "hosts/orvex-host/JsonWriter.h"
#include "platform/framework/Variant.h"
#include "tests/fuzz/JsonWriterProgram.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace {

using fuzz::JsonOp;
using Json = nlohmann::ordered_json;

// The outer object counts as the first level, so 63 more can open inside it. The cap also bounds
// the recursion of Matcher::Match. A begin operation at the cap takes only its own byte, and the
// bytes after it are read as further operations.
constexpr size_t kMaxDepth = 64;

// Aborts rather than using assert, so a broken promise stops the run in builds with NDEBUG too.
void Check(bool holds) {
    if (!holds)
        std::abort();
}

// A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    // Taken as unsigned char, since with a signed char a byte such as 0xE9 would be negative and
    // pass the test below as ASCII.
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// What the writer was handed, in order: the structure's marks, keys and values.
struct Mark {
    char which; // { } [ ]
};
// A type of its own, so the variant can tell a key from a string value with the same text.
struct Key {
    std::string text;
};
using Token =
    std::variant<Mark, Key, int64_t, uint64_t, float, double, bool, std::string, std::nullptr_t>;

// Hands out operands without ever failing: at_ stops at end_, and what is missing reads as zero or
// is cut short. So a program may end in the middle of an operand and still run.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    bool Done() const { return at_ == end_; }
    uint8_t Byte() { return at_ < end_ ? *at_++ : 0; }
    std::string Text() {
        // A length byte of 200 with three bytes left gives a text of three bytes.
        const size_t n = std::min<size_t>(Byte(), size_t(end_ - at_));
        std::string text(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        return text;
    }
    // Filled byte by byte through Byte(), so a number cut off by the end has zeros for its missing
    // bytes.
    template <typename Number> Number Value() {
        Number value{};
        unsigned char raw[sizeof value] = {};
        for (unsigned char& b : raw)
            b = Byte();
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

// Walks the parsed document against the tokens, in order.
class Matcher {
public:
    // Keeps a reference, so the token list must outlive the matcher and stay unchanged.
    explicit Matcher(const std::vector<Token>& tokens) : tokens_(tokens) {}
    // Recurses in the order the tokens were pushed: a container's opening mark, its contents, its
    // closing mark, with each key just ahead of its value. This relies on ordered_json keeping the
    // members in document order; sorted keys would put "10:" ahead of "2:" and fail a correct
    // document.
    void Match(const Json& j) {
        if (j.is_object()) {
            Expect('{');
            for (const auto& [key, value] : j.items()) {
                const auto* k = std::get_if<Key>(&Next());
                Check(k != nullptr && key == Latin1ToUtf8(k->text));
                Match(value);
            }
            Expect('}');
        } else if (j.is_array()) {
            Expect('[');
            for (const Json& element : j)
                Match(element);
            Expect(']');
        } else {
            MatchValue(j, Next());
        }
    }
    // Match stops when the document ends, so tokens left over are things the writer was handed
    // that the document does not have.
    bool AllUsed() const { return next_ == tokens_.size(); }

private:
    const Token& Next() {
        // Tested before the read, so a document with more in it than was handed over aborts here
        // instead of reading past the vector.
        Check(next_ < tokens_.size());
        return tokens_[next_++];
    }
    void Expect(char which) {
        const auto* mark = std::get_if<Mark>(&Next());
        Check(mark != nullptr && mark->which == which);
    }
    static void MatchValue(const Json& j, const Token& token) {
        if (const auto* i = std::get_if<int64_t>(&token)) {
            // is_number_integer holds for signed and unsigned integers alike, which matters
            // because the parser stores a non-negative number as unsigned even when it was handed
            // over as an int64_t.
            Check(j.is_number_integer() && j.get<int64_t>() == *i);
        } else if (const auto* u = std::get_if<uint64_t>(&token)) {
            Check(j.is_number_integer() && j.get<uint64_t>() == *u);
        } else if (const auto* f = std::get_if<float>(&token)) {
            // Nine digits read back to the same float even by way of a double.
            if (std::isfinite(*f))
                Check(j.is_number() && float(j.get<double>()) == *f);
            else
                Check(j.is_string() && j.get<std::string>() == framework::FormatFloat(*f));
        } else if (const auto* d = std::get_if<double>(&token)) {
            // JSON has no notation for infinities or NaN, so these are expected as text. Comparing
            // text also works for NaN, which is not equal to itself.
            if (std::isfinite(*d))
                Check(j.is_number() && j.get<double>() == *d);
            else
                Check(j.is_string() && j.get<std::string>() == framework::FormatDouble(*d));
        } else if (const auto* b = std::get_if<bool>(&token)) {
            Check(j.is_boolean() && j.get<bool>() == *b);
        } else if (const auto* text = std::get_if<std::string>(&token)) {
            Check(j.is_string() && j.get<std::string>() == Latin1ToUtf8(*text));
        } else {
            // What remains is null, or a Mark or Key where the document has a plain value; the
            // latter two fail.
            Check(std::holds_alternative<std::nullptr_t>(token) && j.is_null());
        }
    }

    const std::vector<Token>& tokens_;
    size_t next_ = 0;
};

} // namespace

// Each operation goes to the writer and to the token list in the same order, and the parsed text
// is then walked against that list. Any bytes make a valid program, because operations that do not
// fit the current container are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    host::JsonWriter json;
    std::vector<Token> tokens;
    // Open containers; true for an object, whose values take keys. The writer is always used
    // inside one object, as the inspector and the dump use it.
    std::vector<bool> open{true};
    json.BeginObject();
    tokens.push_back(Mark{'{'});
    size_t keys = 0;
    // Keys are made unique, since a parser keeps only one value of a repeated key.
    const auto key = [&]() -> std::string {
        // An element of an array takes no key: no operand bytes are read and no token is pushed.
        if (!open.back())
            return {};
        // The counter runs through the whole document and is never reset. The digits before the
        // first colon differ for every key, so two keys cannot meet whatever their texts contain.
        std::string text = std::to_string(keys++) + ":" + in.Text();
        tokens.push_back(Key{text});
        return text;
    };
    while (!in.Done()) {
        // The remainder makes every byte an operation: with eleven of them, 255 gives 255 % 11 =
        // 2, BeginArray. Bytes 0 to 10 stand for themselves, as JsonProgram writes them.
        const JsonOp op = JsonOp(in.Byte() % uint8_t(JsonOp::Count));
        switch (op) {
        case JsonOp::BeginObject:
        case JsonOp::BeginArray:
            if (open.size() < kMaxDepth) {
                const bool object = op == JsonOp::BeginObject;
                // Must come before the push to open, since the key depends on the container around
                // the new one, and its token goes ahead of the opening mark.
                const std::string k = key();
                object ? json.BeginObject(k) : json.BeginArray(k);
                tokens.push_back(Mark{object ? '{' : '['});
                open.push_back(object);
            }
            break;
        case JsonOp::EndObject:
        case JsonOp::EndArray:
            // The size test keeps the outer object open until the program is over. An end of the
            // wrong kind is ignored.
            if (open.size() > 1 && open.back() == (op == JsonOp::EndObject)) {
                open.back() ? json.EndObject() : json.EndArray();
                tokens.push_back(Mark{open.back() ? '}' : ']'});
                open.pop_back();
            }
            break;
        case JsonOp::Int: {
            // Read into a variable first, here and in the cases below: key and value both take
            // bytes from the input, and the order in which call arguments are evaluated is not
            // fixed.
            const std::string k = key();
            const auto v = in.Value<int64_t>();
            json.Int(k, v);
            tokens.push_back(v);
            break;
        }
        case JsonOp::UInt: {
            const std::string k = key();
            const auto v = in.Value<uint64_t>();
            json.UInt(k, v);
            tokens.push_back(v);
            break;
        }
        case JsonOp::Float: {
            const std::string k = key();
            const auto v = in.Value<float>();
            json.Float(k, v);
            tokens.push_back(v);
            break;
        }
        case JsonOp::Double: {
            const std::string k = key();
            const auto v = in.Value<double>();
            json.Double(k, v);
            tokens.push_back(v);
            break;
        }
        case JsonOp::Bool: {
            const std::string k = key();
            const bool v = in.Byte() & 1;
            json.Bool(k, v);
            tokens.push_back(v);
            break;
        }
        case JsonOp::String: {
            const std::string k = key();
            std::string v = in.Text();
            json.String(k, v);
            // Moved only after the writer has been given the text.
            tokens.push_back(std::move(v));
            break;
        }
        case JsonOp::Null:
            // No other operand is read, so the key can be taken inside the call; its token is
            // still pushed before the null.
            json.Null(key());
            tokens.push_back(nullptr);
            break;
        // Cannot be reached, as the remainder above is always smaller than Count.
        case JsonOp::Count:
            break;
        }
    }
    // Closes whatever the program left open, innermost first and the outer object last, so the
    // text is a whole document wherever the input stopped.
    while (!open.empty()) {
        open.back() ? json.EndObject() : json.EndArray();
        tokens.push_back(Mark{open.back() ? '}' : ']'});
        open.pop_back();
    }

    // With exceptions turned off, a text that does not parse comes back as a discarded value,
    // which the next line turns into an abort.
    const Json parsed = Json::parse(json.Text(), nullptr, false);
    Check(!parsed.is_discarded());
    Matcher matcher(tokens);
    matcher.Match(parsed);
    Check(matcher.AllUsed());
    return 0;
}
