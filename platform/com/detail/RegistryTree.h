#pragma once

// The registry in memory, and its file form:
//
//   orvex registry 1
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="Orvex Control"
//   "ThreadingModel"="Apartment"
//   "Count"=dword:0000000a
//
// One key a bracketed line with its full path, then its values; "@" is the default value.
// In names and text, '%', '"', '\\' (in names), ']' and control characters are written as %XX.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace com::detail {

// Keys nest at most this deep below the root, in a file or through the calls, so that nothing
// that walks the tree can run out of stack and a store's text stays of the order of its keys.
inline constexpr size_t kMaxKeyDepth = 512;

struct RegistryValue {
    std::string name;
    std::variant<std::string, uint32_t> data;
};

struct RegistryNode {
    RegistryNode() = default;
    // Takes the tree apart without recursion.
    ~RegistryNode();
    RegistryNode(RegistryNode&&) = default;
    RegistryNode& operator=(RegistryNode&&) = default;

    std::string name;
    std::vector<RegistryValue> values;               // in name order
    std::vector<std::unique_ptr<RegistryNode>> keys; // in name order

    RegistryNode* Find(std::string_view child) const;
    RegistryNode& FindOrAdd(std::string_view child);
    bool Remove(std::string_view child);
    RegistryValue* FindValue(std::string_view value);
    void SetValue(std::string_view value, std::variant<std::string, uint32_t> data);
    bool RemoveValue(std::string_view value);
};

bool SameName(std::string_view a, std::string_view b);
// The names of a backslash-separated path; nothing for an empty name inside it.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

// The root node of a store's text, or nothing when the text is not a registry; `why` then says
// what is wrong and on which line.
std::optional<RegistryNode> ParseRegistry(std::string_view text, std::string* why = nullptr);
// The store's text, or nothing when it would be longer than `limit` bytes.
std::optional<std::string> FormatRegistry(const RegistryNode& root, size_t limit = size_t(-1));

} // namespace com::detail
