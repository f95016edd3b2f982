#include "platform/com/detail/RegistryTree.h"

#include <algorithm>
#include <cstdio>

namespace com::detail {

namespace {

constexpr std::string_view kHeader = "orvex registry 1";
constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Orders names by their lowered characters, so "Version" and "VERSION" rank as equal. This must
// agree with SameName: a lookup finds the place with this order and confirms the hit with that
// test.
bool NameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

// Gives the first item not less than `name`, which is also where a missing one has to be inserted
// to keep the list sorted. The result alone does not say that the name is present, so callers test
// for the end and then compare with SameName.
template <class Items, class Name>
auto LowerBound(Items& items, std::string_view name, Name nameOf) {
    return std::lower_bound(items.begin(), items.end(), name,
                            [&](const auto& item, auto n) { return NameLess(nameOf(item), n); });
}

const std::string& KeyName(const std::unique_ptr<RegistryNode>& k) {
    return k->name;
}
const std::string& ValueName(const RegistryValue& v) {
    return v.name;
}

// The percent sign is escaped because it starts an escape, the quote because TakeQuoted stops at
// the first one, and control characters because a newline would end the line. Bytes from 0x80 up
// pass through unchanged.
bool NeedsEscape(unsigned char c, std::string_view extra) {
    return c < 0x20 || c == 0x7F || c == '%' || c == '"' || extra.find(char(c)) != extra.npos;
}

std::string Escape(std::string_view text, std::string_view extra) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (NeedsEscape(c, extra)) {
            // Room for the percent sign, two digits and the terminator; an unsigned char never
            // needs a third digit.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "a%4" the sign is at index 1, and 1 + 2 reaches the size
        // of 3, so the text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = Hex(text[i + 1]);
        const int low = Hex(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// A quoted field at the start of `rest`; `rest` moves past it.
std::optional<std::string> TakeQuoted(std::string_view& rest) {
    if (rest.empty() || rest.front() != '"')
        return std::nullopt;
    // A quote inside the text was written as %22, so the next quote is the closing one.
    const size_t close = rest.find('"', 1);
    if (close == rest.npos)
        return std::nullopt;
    auto text = Unescape(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    return text;
}

void FormatValues(const RegistryNode& node, std::string& out) {
    for (const auto& value : node.values) {
        out += value.name.empty() ? "@" : '"' + Escape(value.name, "") + '"';
        out += '=';
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            out += '"' + Escape(*text, "") + "\"\n";
        } else {
            char number[24];
            std::snprintf(number, sizeof number, "dword:%08x\n",
                          unsigned(std::get<uint32_t>(value.data)));
            out += number;
        }
    }
}

} // namespace

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from
    // `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// An empty path gives an empty list, but an empty name inside a path, as from a doubled or
// trailing backslash, gives nothing.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty())
        return names;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty())
            return std::nullopt;
        names.emplace_back(name);
        if (slash == path.npos)
            return names;
        start = slash + 1;
    }
}

RegistryNode* RegistryNode::Find(std::string_view child) const {
    auto it = std::lower_bound(keys.begin(), keys.end(), child,
                               [](const auto& k, auto n) { return NameLess(k->name, n); });
    return it != keys.end() && SameName((*it)->name, child) ? it->get() : nullptr;
}

// The node is held by pointer, so the returned reference stays good when later insertions move its
// neighbours.
RegistryNode& RegistryNode::FindOrAdd(std::string_view child) {
    auto it = LowerBound(keys, child, KeyName);
    if (it != keys.end() && SameName((*it)->name, child))
        return **it;
    auto node = std::make_unique<RegistryNode>();
    node->name = std::string(child);
    return **keys.insert(it, std::move(node));
}

bool RegistryNode::Remove(std::string_view child) {
    auto it = LowerBound(keys, child, KeyName);
    if (it == keys.end() || !SameName((*it)->name, child))
        return false;
    keys.erase(it);
    return true;
}

RegistryValue* RegistryNode::FindValue(std::string_view value) {
    auto it = LowerBound(values, value, ValueName);
    return it != values.end() && SameName(it->name, value) ? &*it : nullptr;
}

// Setting an existing value may change its kind from text to number or back, but leaves the stored
// spelling of its name alone.
void RegistryNode::SetValue(std::string_view value, std::variant<std::string, uint32_t> data) {
    auto it = LowerBound(values, value, ValueName);
    if (it != values.end() && SameName(it->name, value))
        it->data = std::move(data);
    else
        values.insert(it, RegistryValue{std::string(value), std::move(data)});
}

bool RegistryNode::RemoveValue(std::string_view value) {
    auto it = LowerBound(values, value, ValueName);
    if (it == values.end() || !SameName(it->name, value))
        return false;
    values.erase(it);
    return true;
}

RegistryNode::~RegistryNode() {
    // Children are moved out to a list before they go, so no destructor below recurses.
    std::vector<std::unique_ptr<RegistryNode>> doomed = std::move(keys);
    while (!doomed.empty()) {
        std::unique_ptr<RegistryNode> node = std::move(doomed.back());
        doomed.pop_back();
        for (auto& child : node->keys)
            doomed.push_back(std::move(child));
        node->keys.clear();
    }
}

std::optional<RegistryNode> ParseRegistry(std::string_view text, std::string* why) {
    size_t lineNumber = 0;
    const auto refuse = [&](const char* cause) -> std::optional<RegistryNode> {
        if (why != nullptr)
            *why = std::string(cause) + " (line " + std::to_string(lineNumber) + ")";
        return std::nullopt;
    };
    RegistryNode root;
    root.name = std::string(kRootName);
    RegistryNode* current = nullptr;
    bool first = true;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (first) {
            if (line != kHeader)
                return refuse("not a registry store");
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return refuse("a malformed key");
            auto names = SplitKeyPath(line.substr(1, line.size() - 2));
            if (!names || names->empty() || (*names)[0] != kRootName)
                return refuse("a malformed key");
            if (names->size() - 1 > kMaxKeyDepth)
                return refuse("keys nested more than 512 levels deep");
            current = &root;
            for (size_t i = 1; i < names->size(); ++i) {
                auto name = Unescape((*names)[i]);
                if (!name || name->empty())
                    return refuse("a malformed key");
                current = &current->FindOrAdd(*name);
            }
            continue;
        }
        if (current == nullptr)
            return refuse("a malformed value");
        std::string name;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (auto quoted = TakeQuoted(rest)) {
            name = std::move(*quoted);
        } else {
            return refuse("a malformed value");
        }
        if (rest.empty() || rest.front() != '=')
            return refuse("a malformed value");
        rest.remove_prefix(1);
        constexpr std::string_view kDword = "dword:";
        if (rest.substr(0, kDword.size()) == kDword) {
            rest.remove_prefix(kDword.size());
            if (rest.size() != 8)
                return refuse("a malformed value");
            uint32_t number = 0;
            for (char c : rest) {
                const int digit = Hex(c);
                if (digit < 0)
                    return refuse("a malformed value");
                number = number << 4 | uint32_t(digit);
            }
            current->SetValue(name, number);
        } else {
            auto data = TakeQuoted(rest);
            if (!data || !rest.empty())
                return refuse("a malformed value");
            current->SetValue(name, std::move(*data));
        }
    }
    // An empty file is an empty store; anything else starts with the header.
    return root;
}

std::optional<std::string> FormatRegistry(const RegistryNode& root, size_t limit) {
    std::string out(kHeader);
    out += '\n';
    // Depth first in name order, with the path of each key on its line; a stack of the keys
    // still to write, and of how long the path was at each level, instead of recursion.
    struct Pending {
        const RegistryNode* node;
        size_t pathLength; // of the parent's path
    };
    std::string path(kRootName);
    std::vector<Pending> pending{{&root, 0}};
    bool isRoot = true;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (isRoot) {
            isRoot = false;
        } else {
            path.resize(next.pathLength);
            path += '\\' + Escape(next.node->name, "\\[]");
        }
        out += '[' + path + "]\n";
        FormatValues(*next.node, out);
        if (out.size() > limit)
            return std::nullopt;
        for (auto key = next.node->keys.rbegin(); key != next.node->keys.rend(); ++key)
            pending.push_back({key->get(), path.size()});
    }
    return out;
}

} // namespace com::detail
