// Prints the type library a module carries in the text form of resources/ORVEXLib.typelib
// (without its comments): the library, then each type with its help string and members in
// DISPID order, so that a test compares what the compiled library holds with that text. Type
// aliases are named where members use them, not listed.
//   orvex-typelib-dump.exe MODULE
#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Narrow(const wchar_t* wide) {
    std::string out;
    for (; wide && *wide; ++wide)
        out += char(*wide);
    return out;
}

// The text form is 38 characters, braces included, plus the null, so 64 leaves room.
std::string GuidText(const GUID& guid) {
    wchar_t text[64];
    StringFromGUID2(guid, text, 64);
    return Narrow(text);
}

// Maps a member's type to the word the description uses. A type without a case prints its number,
// so VT_DISPATCH gives "vt9" and still shows up in a comparison.
std::string TypeName(ITypeInfo* info, const TYPEDESC& type) {
    switch (type.vt) {
    case VT_BOOL:
        return "VARIANT_BOOL";
    case VT_I2:
        return "short";
    case VT_I4:
        return "long";
    case VT_R4:
        return "float";
    case VT_R8:
        return "double";
    case VT_BSTR:
        return "BSTR";
    case VT_VOID:
    // HRESULT and void both read as void.
    case VT_HRESULT:
        return "void";
    case VT_USERDEFINED: {
        // An hreftype has meaning only to the ITypeInfo it came from, hence the info parameter.
        // The referenced type is named, not resolved, so an alias such as OLE_COLOR keeps its own
        // name. If either lookup fails the text stays "?"; SysFreeString accepts the null name
        // left then.
        ITypeInfo* ref = nullptr;
        BSTR name = nullptr;
        std::string text = "?";
        if (SUCCEEDED(info->GetRefTypeInfo(type.hreftype, &ref)) &&
            SUCCEEDED(ref->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
            text = Narrow(name);
        SysFreeString(name);
        if (ref)
            ref->Release();
        return text;
    }
    default:
        return "vt" + std::to_string(type.vt);
    }
}

// A missing or empty help string prints no line at all.
void HelpString(BSTR help) {
    if (help && *help)
        std::printf("helpstring \"%s\"\n", Narrow(help).c_str());
}

// Properties and methods come from two separate lists of the type, so their lines are gathered
// first and printed only once sorted together.
void DumpDispatch(ITypeInfo* info, const TYPEATTR& attr) {
    std::vector<std::pair<MEMBERID, std::string>> members;
    for (UINT i = 0; i < attr.cVars; ++i) {
        VARDESC* var = nullptr;
        info->GetVarDesc(i, &var);
        BSTR name = nullptr;
        info->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr);
        members.emplace_back(var->memid, "property " + std::to_string(var->memid) + " " +
                                             Narrow(name) + " " +
                                             TypeName(info, var->elemdescVar.tdesc));
        SysFreeString(name);
        info->ReleaseVarDesc(var);
    }
    for (UINT i = 0; i < attr.cFuncs; ++i) {
        FUNCDESC* func = nullptr;
        info->GetFuncDesc(i, &func);
        // GetNames puts the member's own name first and its parameters after it, so parameter p is
        // names[p + 1]. It may return fewer names than there are parameters: with two parameters
        // and a count of 2, the second prints as "?".
        BSTR names[32] = {};
        UINT count = 0;
        info->GetNames(func->memid, names, 32, &count);
        std::string line = "method " + std::to_string(func->memid) + " " + Narrow(names[0]) + " " +
                           TypeName(info, func->elemdescFunc.tdesc);
        for (SHORT p = 0; p < func->cParams; ++p)
            line += " " + TypeName(info, func->lprgelemdescParam[p].tdesc) + " " +
                    (UINT(p + 1) < count ? Narrow(names[p + 1]) : "?");
        // The caller owns the returned strings; only the first count entries were filled.
        for (UINT n = 0; n < count; ++n)
            SysFreeString(names[n]);
        members.emplace_back(func->memid, line);
        info->ReleaseFuncDesc(func);
    }
    // Pairs compare by member id first and by text where ids are equal, which keeps the output
    // stable. The ids are signed, so negative stock DISPIDs come before 1.
    std::sort(members.begin(), members.end());
    for (const auto& [id, line] : members)
        std::printf("%s\n", line.c_str());
}

// Lists the interfaces in the library's own order, unsorted. A source interface is one the class
// calls out on, its events, rather than one it implements.
void DumpCoclass(ITypeInfo* info, const TYPEATTR& attr) {
    for (UINT i = 0; i < attr.cImplTypes; ++i) {
        HREFTYPE ref = 0;
        INT flags = 0;
        ITypeInfo* impl = nullptr;
        BSTR name = nullptr;
        // An index leads to the interface in two steps: first to a reference handle, then through
        // the same info to its ITypeInfo.
        info->GetRefTypeOfImplType(i, &ref);
        info->GetImplTypeFlags(i, &flags);
        info->GetRefTypeInfo(ref, &impl);
        impl->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        std::printf("%s %s%s\n", (flags & IMPLTYPEFLAG_FSOURCE) ? "source" : "interface",
                    Narrow(name).c_str(), (flags & IMPLTYPEFLAG_FDEFAULT) ? " default" : "");
        SysFreeString(name);
        impl->Release();
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it, so a run leaves the registry as it
    // was.
    if (FAILED(LoadTypeLibEx(argv[1], REGKIND_NONE, &library)))
        return 1;
    TLIBATTR* lib = nullptr;
    library->GetLibAttr(&lib);
    BSTR name = nullptr, help = nullptr, file = nullptr;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    library->GetDocumentation(-1, &name, &help, nullptr, &file);
    std::printf("library %s %s %u.%u lcid %lu%s\n", Narrow(name).c_str(),
                GuidText(lib->guid).c_str(), lib->wMajorVerNum, lib->wMinorVerNum,
                static_cast<unsigned long>(lib->lcid),
                (lib->wLibFlags & LIBFLAG_FCONTROL) ? " control" : "");
    HelpString(help);
    if (file && *file)
        std::printf("helpfile \"%s\"\n", Narrow(file).c_str());
    SysFreeString(name);
    SysFreeString(help);
    SysFreeString(file);
    library->ReleaseTLibAttr(lib);
    for (UINT t = 0; t < library->GetTypeInfoCount(); ++t) {
        ITypeInfo* info = nullptr;
        TYPEATTR* attr = nullptr;
        library->GetTypeInfo(t, &info);
        info->GetTypeAttr(&attr);
        // The alias a library carries for a type its members name (OLE_COLOR) is no type of
        // its own in the description.
        if (attr->typekind == TKIND_ALIAS) {
            // The early continue skips the releases at the end of the loop, so both are done here.
            info->ReleaseTypeAttr(attr);
            info->Release();
            continue;
        }
        BSTR typeName = nullptr, typeHelp = nullptr;
        info->GetDocumentation(MEMBERID_NIL, &typeName, &typeHelp, nullptr, nullptr);
        // Kinds other than these two, an enum for example, get the heading and help string but no
        // member lines.
        const char* kind = attr->typekind == TKIND_DISPATCH  ? "dispinterface"
                           : attr->typekind == TKIND_COCLASS ? "coclass"
                                                             : "type";
        std::string flags;
        if (attr->wTypeFlags & TYPEFLAG_FHIDDEN)
            flags += " hidden";
        if (attr->wTypeFlags & TYPEFLAG_FCONTROL)
            flags += " control";
        std::printf("%s %s %s%s\n", kind, Narrow(typeName).c_str(), GuidText(attr->guid).c_str(),
                    flags.c_str());
        HelpString(typeHelp);
        if (attr->typekind == TKIND_DISPATCH)
            DumpDispatch(info, *attr);
        else if (attr->typekind == TKIND_COCLASS)
            DumpCoclass(info, *attr);
        SysFreeString(typeName);
        SysFreeString(typeHelp);
        // The attributes belong to info and go back to it before its release; the dump functions
        // above still read them by reference.
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
    library->Release();
    return 0;
}
