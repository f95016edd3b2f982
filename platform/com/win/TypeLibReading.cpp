// Reading a module's type library on Windows: the real TYPELIB resource through oleaut32
// (LoadTypeLibEx, registering nothing), turned into this layer's description of it, so that a
// host reads the same library, types and members on both platforms. Registering libraries is
// regsvr32's work here (the module's own registration), so only the reading is built.
#include "platform/com/TypeLib.h"
#include "platform/com/WideText.h"

// The system's headers after this project's: their names would rename this layer's calls.
#include <windows.h>

#include <oaidl.h>
#include <oleauto.h>
#undef LoadTypeLib

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace com {
namespace {

// The length comes from the string's own prefix through SysStringLen, not from a search for a
// terminator. A null BSTR, which stands for an empty string, gives empty text. The caller keeps
// ownership and still has to free the BSTR.
std::string Narrow(const BSTR text) {
    if (text == nullptr)
        return {};
    return NarrowFromWide(
        std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
}

// The result is a copy, so it stays valid after the attributes it was read from are released.
GUID GuidOf(const ::GUID& system) {
    GUID guid;
    guid.Data1 = system.Data1;
    guid.Data2 = system.Data2;
    guid.Data3 = system.Data3;
    std::memcpy(guid.Data4, system.Data4, sizeof guid.Data4);
    return guid;
}

// The name and help string of a type (index -1: the library itself).
std::pair<std::string, std::string> Documentation(::ITypeLib* library, INT index) {
    // Both start as null, so a string the library does not supply comes out empty and is harmless
    // to free.
    BSTR name = nullptr, help = nullptr;
    library->GetDocumentation(index, &name, &help, nullptr, nullptr);
    std::pair<std::string, std::string> both{Narrow(name), Narrow(help)};
    // GetDocumentation hands its strings over to the caller; they are freed only after Narrow has
    // copied them.
    SysFreeString(name);
    SysFreeString(help);
    return both;
}

std::string MemberName(::ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    info->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
    std::string text = Narrow(name);
    SysFreeString(name);
    return text;
}

// An automation type as the description names it; OLE_COLOR is the alias stdole gives it.
AutomationType TypeOf(::ITypeInfo* info, const TYPEDESC& type) {
    switch (type.vt) {
    case VT_BOOL:
        return AutomationType::Bool;
    case VT_I2:
        return AutomationType::Short;
    case VT_I4:
        return AutomationType::Long;
    case VT_R4:
        return AutomationType::Float;
    case VT_R8:
        return AutomationType::Double;
    case VT_BSTR:
        return AutomationType::Text;
    // OLE_COLOR is an unsigned 32-bit value underneath, so a plain VT_UI4 is described as a colour
    // too.
    case VT_UI4:
        return AutomationType::Color;
    // A user-defined type carries only a reference handle, which has meaning only to the type info
    // it came from, so it is resolved through `info`. The alias is recognised by its name alone;
    // any other user-defined type, such as an enumeration, becomes Void.
    case VT_USERDEFINED: {
        ::ITypeInfo* alias = nullptr;
        if (FAILED(info->GetRefTypeInfo(type.hreftype, &alias)))
            return AutomationType::Void;
        BSTR name = nullptr;
        alias->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        const bool color = Narrow(name) == "OLE_COLOR";
        SysFreeString(name);
        alias->Release();
        return color ? AutomationType::Color : AutomationType::Void;
    }
    default:
        return AutomationType::Void;
    }
}

// Appends the variables first and then the functions, so members declared as properties precede
// those given as functions. A description that cannot be fetched is skipped and the rest are still
// read.
void ReadDispatch(::ITypeInfo* info, const TYPEATTR& attributes, TypeLibType& type) {
    for (WORD v = 0; v < attributes.cVars; ++v) {
        VARDESC* var = nullptr;
        if (FAILED(info->GetVarDesc(v, &var)))
            continue;
        type.members.push_back({TypeLibMember::Kind::Property,
                                var->memid,
                                MemberName(info, var->memid),
                                TypeOf(info, var->elemdescVar.tdesc),
                                {}});
        // The member already holds copies of the id, name and type, so the description can go back
        // to the type info that lent it.
        info->ReleaseVarDesc(var);
    }
    for (WORD f = 0; f < attributes.cFuncs; ++f) {
        FUNCDESC* func = nullptr;
        if (FAILED(info->GetFuncDesc(f, &func)))
            continue;
        // A property given as its get and put functions is listed once, from its get.
        if (func->invkind == INVOKE_FUNC || func->invkind == INVOKE_PROPERTYGET) {
            TypeLibMember member;
            member.kind = func->invkind == INVOKE_FUNC ? TypeLibMember::Kind::Method
                                                       : TypeLibMember::Kind::Property;
            member.id = func->memid;
            // GetNames puts the member's own name first and the parameter names after it, hence
            // one slot more than the parameters: a method with 2 parameters needs 3.
            std::vector<BSTR> names(size_t(func->cParams) + 1, nullptr);
            UINT got = 0;
            info->GetNames(func->memid, names.data(), UINT(names.size()), &got);
            member.name = got > 0 ? Narrow(names[0]) : std::string();
            member.type = TypeOf(info, func->elemdescFunc.tdesc);
            // Parameters are recorded for methods only. Fewer names than parameters may come back:
            // with 3 parameters and `got` at 2, the first takes names[1] and the other two stay
            // unnamed.
            for (SHORT p = 0; p < func->cParams && member.kind == TypeLibMember::Kind::Method; ++p)
                member.params.push_back({TypeOf(info, func->lprgelemdescParam[p].tdesc),
                                         UINT(p) + 1 < got ? Narrow(names[size_t(p) + 1]) : ""});
            // Slots that GetNames did not fill are still null, which SysFreeString accepts.
            for (BSTR name : names)
                SysFreeString(name);
            type.members.push_back(std::move(member));
        }
        // Outside the condition, so that the put functions passed over above are released as well.
        info->ReleaseFuncDesc(func);
    }
}

// Each implemented interface is reached in two steps, from index to reference handle to type info,
// and one that fails either step is left out.
void ReadCoClass(::ITypeInfo* info, const TYPEATTR& attributes, TypeLibType& type) {
    for (WORD i = 0; i < attributes.cImplTypes; ++i) {
        HREFTYPE reference = 0;
        ::ITypeInfo* implemented = nullptr;
        // Zero beforehand, so without flags the interface counts as neither an event source nor
        // the default.
        INT flags = 0;
        if (FAILED(info->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(info->GetRefTypeInfo(reference, &implemented)))
            continue;
        info->GetImplTypeFlags(i, &flags);
        BSTR name = nullptr;
        implemented->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        type.implemented.push_back({Narrow(name), (flags & IMPLTYPEFLAG_FSOURCE) != 0,
                                    (flags & IMPLTYPEFLAG_FDEFAULT) != 0});
        SysFreeString(name);
        implemented->Release();
    }
}

// Holds the finished description by value and needs nothing from the system's library. The
// reference Library() returns lasts only as long as this object.
class LoadedLibrary final : public SingleInterfaceObject<ITypeLib, IID_ITypeLib> {
public:
    explicit LoadedLibrary(TypeLibrary library) : library_(std::move(library)) {}
    const TypeLibrary& Library() const override { return library_; }

private:
    TypeLibrary library_;
};

} // namespace

// Copies everything into a TypeLibrary before letting go of the system's objects. `*library` is
// null on every failure after the pointer check, and any reason the system gives for not loading
// is reported as the one code TYPE_E_CANTLOADLIBRARY.
HRESULT LoadTypeLib(const std::string& path, ITypeLib** library) {
    if (library == nullptr)
        return E_POINTER;
    *library = nullptr;
    const std::u16string wide = WideFromNarrow(path);
    ::ITypeLib* system = nullptr;
    if (FAILED(::LoadTypeLibEx(reinterpret_cast<LPCOLESTR>(wide.c_str()), REGKIND_NONE, &system)))
        return TYPE_E_CANTLOADLIBRARY;
    TypeLibrary read;
    TLIBATTR* attributes = nullptr;
    // Without attributes the load still goes on, and these fields keep their initial values.
    if (SUCCEEDED(system->GetLibAttr(&attributes))) {
        read.guid = GuidOf(attributes->guid);
        read.major = attributes->wMajorVerNum;
        read.minor = attributes->wMinorVerNum;
        read.lcid = attributes->lcid;
        read.control = (attributes->wLibFlags & LIBFLAG_FCONTROL) != 0;
        system->ReleaseTLibAttr(attributes);
    }
    std::tie(read.name, read.helpString) = Documentation(system, -1);
    // Only dispatch interfaces and coclasses are kept, so a position in `read.types` need not
    // equal the library's index `t`: if type 0 is an enumeration, type 1 lands at position 0.
    for (UINT t = 0; t < system->GetTypeInfoCount(); ++t) {
        ::ITypeInfo* info = nullptr;
        // Stays null unless GetTypeAttr succeeds, which is how the release below knows whether
        // there is anything to give back, including for kinds that are not kept.
        TYPEATTR* typeAttributes = nullptr;
        if (FAILED(system->GetTypeInfo(t, &info)))
            continue;
        if (SUCCEEDED(info->GetTypeAttr(&typeAttributes)) &&
            (typeAttributes->typekind == TKIND_DISPATCH ||
             typeAttributes->typekind == TKIND_COCLASS)) {
            TypeLibType type;
            type.kind = typeAttributes->typekind == TKIND_DISPATCH
                            ? TypeLibType::Kind::DispInterface
                            : TypeLibType::Kind::CoClass;
            type.guid = GuidOf(typeAttributes->guid);
            // Looked up by the library's index `t`, not by the position in `read.types`.
            std::tie(type.name, type.helpString) = Documentation(system, INT(t));
            type.hidden = (typeAttributes->wTypeFlags & TYPEFLAG_FHIDDEN) != 0;
            type.control = (typeAttributes->wTypeFlags & TYPEFLAG_FCONTROL) != 0;
            if (type.kind == TypeLibType::Kind::DispInterface)
                ReadDispatch(info, *typeAttributes, type);
            else
                ReadCoClass(info, *typeAttributes, type);
            read.types.push_back(std::move(type));
        }
        if (typeAttributes != nullptr)
            info->ReleaseTypeAttr(typeAttributes);
        info->Release();
    }
    // Every type info has been released in the loop and all text copied, so the system's library
    // can go before the description is handed out.
    system->Release();
    *library = new LoadedLibrary(std::move(read));
    return S_OK;
}

} // namespace com
