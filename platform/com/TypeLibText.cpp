// The type-library description: read line by line, checked whole before it is used.

#include "platform/com/TypeLib.h"

#include "platform/com/detail/RegistryTree.h"
#include "platform/shell/ResourceWords.h"

#include <charconv>
#include <set>

namespace com {

namespace {

struct TypeName {
    AutomationType type;
    const char* name;
};
// One table serves both directions, TypeOf for reading and AutomationTypeName for writing. A new
// AutomationType needs a row here, or no description can use it and its name comes out as "?".
constexpr TypeName kTypeNames[] = {
    {AutomationType::Void, "void"},   {AutomationType::Bool, "VARIANT_BOOL"},
    {AutomationType::Short, "short"}, {AutomationType::Long, "long"},
    {AutomationType::Float, "float"}, {AutomationType::Double, "double"},
    {AutomationType::Text, "BSTR"},   {AutomationType::Color, "OLE_COLOR"},
};

std::optional<AutomationType> TypeOf(std::string_view word) {
    for (const auto& t : kTypeNames)
        if (word == t.name)
            return t.type;
    return std::nullopt;
}

// Words keep their quotes, which is how text is told from a bare word. The size test stops a
// single quote character from counting as both the opening and the closing one.
bool IsQuoted(const std::string& word) {
    return word.size() >= 2 && word.front() == '"' && word.back() == '"';
}

// A name is ASCII letters, digits and underscores, not starting with a digit. A quoted word
// therefore never passes as a name.
bool IsName(const std::string& word) {
    if (word.empty() || (word[0] >= '0' && word[0] <= '9'))
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

// The whole word must be a decimal number that fits T. "12x" and "0x409" fail because characters
// are left over, and 70000 fails as a uint16_t because it is out of range. A minus sign is
// accepted for signed types only.
template <class T> std::optional<T> Number(std::string_view word) {
    T value{};
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// Builds one library statement by statement. A statement applies to the type above it, held in
// `current_`, so the order of lines matters. The state is not reset between reads, which is why
// ParseTypeLibrary makes a new Reader for each call.
class Reader {
public:
    std::optional<TypeLibrary> Read(std::string_view text, std::string& error) {
        int number = 0;
        while (!text.empty() || number == 0) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == text.npos ? text.size() : end + 1);
            ++number;
            auto words = shell::ResourceWords(line);
            if (!words)
                return Fail(error, number, "unterminated text");
            // A line without words is skipped here; Statement reads w[0] and must not be given an
            // empty list.
            if (!words->empty() && !Statement(*words))
                return Fail(error, number, problem_);
            if (text.empty())
                break;
        }
        if (!haveLibrary_)
            return Fail(error, number, "no library statement");
        // References wait until every line is read, so a coclass may name a dispinterface that is
        // described further down.
        if (!CheckReferences())
            return Fail(error, number, problem_);
        return library_;
    }

private:
    std::optional<TypeLibrary> Fail(std::string& error, int line, const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return std::nullopt;
    }

    // Stores the message and returns false, so a failed check can leave through one return
    // statement. Read then adds the line number by way of Fail.
    bool Problem(std::string what) {
        problem_ = std::move(what);
        return false;
    }

    // Reads the optional words from index `from` on. A null `control` or `hidden` means the
    // statement does not take that flag, and the word is then reported as unexpected.
    bool Flags(const std::vector<std::string>& w, size_t from, bool* control, bool* hidden,
               bool allowLcid) {
        for (size_t i = from; i < w.size(); ++i) {
            if (w[i] == "control" && control != nullptr) {
                *control = true;
            } else if (w[i] == "hidden" && hidden != nullptr) {
                *hidden = true;
            } else if (w[i] == "lcid" && allowLcid && i + 1 < w.size()) {
                // The index moves on to the number, so the loop does not take it for a flag and
                // the message below quotes the bad number. An "lcid" with nothing after it fails
                // the size test above and is itself reported as unexpected.
                auto lcid = Number<uint32_t>(w[++i]);
                if (!lcid)
                    return Problem("bad locale '" + w[i] + "'");
                library_.lcid = *lcid;
            } else {
                return Problem("unexpected '" + w[i] + "'");
            }
        }
        return true;
    }

    bool NewType(const std::vector<std::string>& w, TypeLibType::Kind kind) {
        if (!haveLibrary_)
            return Problem("'" + w[0] + "' before the library statement");
        if (w.size() < 3 || !IsName(w[1]))
            return Problem("usage: " + w[0] + " NAME {GUID} [flags]");
        auto guid = ParseGuid(w[2]);
        if (!guid)
            return Problem("bad GUID '" + w[2] + "'");
        if (!NewName(w[1]) || !NewGuid(*guid))
            return false;
        TypeLibType type;
        type.kind = kind;
        type.name = w[1];
        type.guid = *guid;
        if (!Flags(w, 3, kind == TypeLibType::Kind::CoClass ? &type.control : nullptr,
                   kind == TypeLibType::Kind::DispInterface ? &type.hidden : nullptr, false))
            return false;
        // Adding a type may move the others in memory, so `current_` is taken again after each
        // addition. Types are added nowhere else, which keeps the pointer good until the next type
        // statement.
        library_.types.push_back(std::move(type));
        current_ = &library_.types.back();
        // DISPIDs and member names have to be unique within one type only, so two dispinterfaces
        // may both use DISPID 1.
        memberIds_.clear();
        memberNames_.clear();
        return true;
    }

    // Dispinterfaces and coclasses share one set of names, compared without case, because Find
    // looks a type up by name alone and returns the first match.
    bool NewName(const std::string& name) {
        for (const auto& type : library_.types)
            if (detail::SameName(type.name, name))
                return Problem("'" + name + "' is defined twice");
        return true;
    }

    // Covers the library's GUID as well as those of the types. Two dispinterfaces with one GUID
    // would write to the same Interface key when registered.
    bool NewGuid(const GUID& guid) {
        bool clash = guid == library_.guid;
        for (const auto& type : library_.types)
            clash = clash || type.guid == guid;
        return !clash || Problem("GUID " + StringFromCLSID(guid) + " is used twice");
    }

    bool Member(const std::vector<std::string>& w, TypeLibMember::Kind kind) {
        if (current_ == nullptr || current_->kind != TypeLibType::Kind::DispInterface)
            return Problem("'" + w[0] + "' outside a dispinterface");
        const bool method = kind == TypeLibMember::Kind::Method;
        // Keyword, DISPID, name and type make four words, and each parameter adds two, so a
        // method's count is even: "method 1 Seek void long pos" has six. An odd count means a
        // parameter lacks its type or its name.
        if (w.size() < 4 || (!method && w.size() != 4) || (method && w.size() % 2 != 0))
            return Problem(method ? "usage: method DISPID NAME RESULT [TYPE NAME]..."
                                  : "usage: property DISPID NAME TYPE");
        TypeLibMember member;
        member.kind = kind;
        auto id = Number<int32_t>(w[1]);
        if (!id)
            return Problem("bad DISPID '" + w[1] + "'");
        if (!IsName(w[2]))
            return Problem("bad name '" + w[2] + "'");
        auto type = TypeOf(w[3]);
        // Void is accepted only as a method's result, never for a property or, below, a parameter.
        if (!type || (*type == AutomationType::Void && !method))
            return Problem("bad type '" + w[3] + "'");
        member.id = *id;
        member.name = w[2];
        member.type = *type;
        for (size_t i = 4; i + 1 < w.size(); i += 2) {
            auto param = TypeOf(w[i]);
            if (!param || *param == AutomationType::Void)
                return Problem("bad type '" + w[i] + "'");
            if (!IsName(w[i + 1]))
                return Problem("bad name '" + w[i + 1] + "'");
            member.params.push_back({*param, w[i + 1]});
        }
        // The parsed numbers are compared, so 1 and 01 clash.
        if (!memberIds_.insert(member.id).second)
            return Problem("DISPID " + w[1] + " is used twice in " + current_->name);
        for (const auto& name : memberNames_)
            if (detail::SameName(name, member.name))
                return Problem("'" + member.name + "' is defined twice in " + current_->name);
        memberNames_.push_back(member.name);
        current_->members.push_back(std::move(member));
        return true;
    }

    // Checks the form only; whether the name is a dispinterface of this library is left to
    // CheckReferences.
    bool Reference(const std::vector<std::string>& w, bool source) {
        if (current_ == nullptr || current_->kind != TypeLibType::Kind::CoClass)
            return Problem("'" + w[0] + "' outside a coclass");
        if (w.size() < 2 || w.size() > 3 || !IsName(w[1]) || (w.size() == 3 && w[2] != "default"))
            return Problem("usage: " + w[0] + " NAME [default]");
        current_->implemented.push_back({w[1], source, w.size() == 3});
        return true;
    }

    bool Text(const std::vector<std::string>& w, std::string& target) {
        if (w.size() != 2 || !IsQuoted(w[1]))
            return Problem("usage: " + w[0] + " \"text\"");
        // Drops the two quotes: the five characters of "abc" leave three. A repeated statement
        // replaces the earlier text.
        target = w[1].substr(1, w[1].size() - 2);
        return true;
    }

    bool Statement(const std::vector<std::string>& w) {
        const std::string& keyword = w[0];
        if (keyword == "library") {
            if (haveLibrary_)
                return Problem("a second library statement");
            if (w.size() < 4 || !IsName(w[1]))
                return Problem("usage: library NAME {GUID} MAJOR.MINOR [lcid N] [control]");
            auto guid = ParseGuid(w[2]);
            if (!guid)
                return Problem("bad GUID '" + w[2] + "'");
            // Splits at the first dot, so "1.2.3" leaves "2.3" as the minor part, which Number
            // refuses, as it does the empty part in "1.".
            const size_t dot = w[3].find('.');
            auto major = dot == w[3].npos ? std::nullopt : Number<uint16_t>(w[3].substr(0, dot));
            auto minor = dot == w[3].npos ? std::nullopt : Number<uint16_t>(w[3].substr(dot + 1));
            if (!major || !minor)
                return Problem("bad version '" + w[3] + "'");
            library_.name = w[1];
            library_.guid = *guid;
            library_.major = *major;
            library_.minor = *minor;
            haveLibrary_ = true;
            return Flags(w, 4, &library_.control, nullptr, true);
        }
        if (keyword == "helpstring") {
            if (!haveLibrary_)
                return Problem("helpstring before the library statement");
            // Before the first type this is the library's help string. `current_` never goes back
            // to null, so after that the library's own text can no longer be set.
            return Text(w, current_ ? current_->helpString : library_.helpString);
        }
        if (keyword == "helpfile") {
            if (!haveLibrary_ || current_ != nullptr)
                return Problem("helpfile belongs to the library");
            return Text(w, library_.helpFile);
        }
        if (keyword == "dispinterface")
            return NewType(w, TypeLibType::Kind::DispInterface);
        if (keyword == "coclass")
            return NewType(w, TypeLibType::Kind::CoClass);
        if (keyword == "property")
            return Member(w, TypeLibMember::Kind::Property);
        if (keyword == "method")
            return Member(w, TypeLibMember::Kind::Method);
        if (keyword == "interface")
            return Reference(w, false);
        if (keyword == "source")
            return Reference(w, true);
        return Problem("unknown statement '" + keyword + "'");
    }

    // Names match without regard to case, as in Find, and the reference keeps its own spelling. A
    // coclass that names another coclass is refused.
    bool CheckReferences() {
        for (const auto& type : library_.types)
            for (const auto& ref : type.implemented) {
                const TypeLibType* target = library_.Find(ref.name);
                if (target == nullptr || target->kind != TypeLibType::Kind::DispInterface)
                    return Problem(type.name + " names '" + ref.name +
                                   "', which is no dispinterface of the library");
            }
        return true;
    }

    TypeLibrary library_;
    bool haveLibrary_ = false;
    // Points into library_.types at the type that member, reference and help string statements
    // apply to; null until the first type.
    TypeLibType* current_ = nullptr;
    // The DISPIDs, and below them the names, already used in the current type.
    std::set<int32_t> memberIds_;
    std::vector<std::string> memberNames_;
    std::string problem_;
};

} // namespace

const char* AutomationTypeName(AutomationType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type)
            return t.name;
    return "?";
}

// The pointer refers into `types` and is good only until that list changes.
const TypeLibType* TypeLibrary::Find(std::string_view typeName) const {
    for (const auto& type : types)
        if (detail::SameName(type.name, typeName))
            return &type;
    return nullptr;
}

// `error` is written only on failure, so after a success it still holds what the caller put there.
std::optional<TypeLibrary> ParseTypeLibrary(std::string_view text, std::string& error) {
    return Reader().Read(text, error);
}

} // namespace com
