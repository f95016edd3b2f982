#pragma once

// Type libraries: what a module's automation types look like (library, dispatch interfaces
// with their members and DISPIDs, creatable classes), read from the module's type-library
// resource 1, and entered in or removed from the registry.
//
// The resource is the library's text description, one statement a line, `#` to the end of a
// line a comment, text in double quotes:
//
//   library NAME {GUID} MAJOR.MINOR [lcid N] [control]
//   helpstring "text"            (of the library or of the type above it)
//   helpfile "name"
//   dispinterface NAME {GUID} [hidden]
//   property DISPID NAME TYPE
//   method DISPID NAME RESULT [TYPE NAME]...
//   coclass NAME {GUID} [control]
//   interface NAME [default]     (of the coclass above it)
//   source NAME [default]
//
// TYPE is one of VARIANT_BOOL short long float double BSTR OLE_COLOR; a RESULT may be void.

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com {

enum class AutomationType { Void, Bool, Short, Long, Float, Double, Text, Color };

// The name a description uses: "VARIANT_BOOL", "short", ..., "void".
const char* AutomationTypeName(AutomationType type);

struct TypeLibParam {
    AutomationType type = AutomationType::Void;
    std::string name;
};

struct TypeLibMember {
    enum class Kind { Property, Method };
    Kind kind = Kind::Property;
    int32_t id = 0;
    std::string name;
    AutomationType type = AutomationType::Void; // property type or method result
    std::vector<TypeLibParam> params;
};

struct TypeLibReference {
    std::string name;
    bool source = false;
    bool isDefault = false;
};

struct TypeLibType {
    enum class Kind { DispInterface, CoClass };
    Kind kind = Kind::DispInterface;
    std::string name;
    GUID guid;
    std::string helpString;
    bool hidden = false;
    bool control = false;
    std::vector<TypeLibMember> members;        // dispatch interfaces
    std::vector<TypeLibReference> implemented; // coclasses
};

struct TypeLibrary {
    std::string name;
    GUID guid;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint32_t lcid = 0;
    bool control = false;
    std::string helpString;
    std::string helpFile;
    std::vector<TypeLibType> types;

    const TypeLibType* Find(std::string_view typeName) const;
};

// The library a description gives, or nothing with `error` saying which line is wrong.
std::optional<TypeLibrary> ParseTypeLibrary(std::string_view text, std::string& error);

inline constexpr IID IID_ITypeLib = GuidLiteral("{34D4B39F-8B51-47FE-BCA0-B634EC725034}");

class ITypeLib : public IUnknown {
public:
    virtual const TypeLibrary& Library() const = 0;

protected:
    ~ITypeLib() = default;
};

// Reads type-library resource 1 of the module file at `path`: TYPE_E_CANTLOADLIBRARY when
// the file has none or it does not parse.
HRESULT LoadTypeLib(const std::string& path, ITypeLib** library);

// Enters the library, found at `fullPath`, with its dispatch interfaces:
//   TypeLib\{libid}\MAJOR.MINOR          default: the help string, else the name
//   TypeLib\{libid}\MAJOR.MINOR\LCID\linux   default: fullPath   (LCID in hex)
//   TypeLib\{libid}\MAJOR.MINOR\FLAGS    default: "2" for a control library, else "0"
//   TypeLib\{libid}\MAJOR.MINOR\HELPDIR  default: helpDir, or fullPath's folder when empty
//   Interface\{iid}                      default: the interface's name
//   Interface\{iid}\TypeLib              default: {libid}, "Version": MAJOR.MINOR
// TYPE_E_REGISTRYACCESS when the registry cannot be written.
HRESULT RegisterTypeLib(ITypeLib* library, const std::string& fullPath, const std::string& helpDir);

// Removes what RegisterTypeLib entered for that version: for `lcid` only, or for every
// locale when `lcid` is 0 (neutral); the version's key and the interfaces that name it go with
// the last locale. TYPE_E_REGISTRYACCESS when that version is not registered.
HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid);

} // namespace com
