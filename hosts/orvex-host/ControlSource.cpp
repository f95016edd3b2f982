/*
 * Decides whether controls come from the registered class or from a fallback module, then creates
 * objects and reads property types from whichever was chosen. The choice is made by ControlClass,
 * which records it in useFallback_; CreateObject and ControlModule just read that flag. Creating a
 * control or finding a property therefore asks for the class first, and a direct CreateObject
 * follows the latest choice. The type library is loaded on the first property lookup and kept for
 * later ones. Free functions beside the class locate module and demo files relative to the running
 * program.
 */
#include "hosts/orvex-host/ControlSource.h"

#include "control/interface/OrvexClassIds.h"
#include "platform/com/ObjectCreation.h"
#include "platform/com/Registry.h"
#include "platform/shell/ModuleResources.h"

#include <filesystem>
#include <ostream>
#include <strings.h>
#include <unistd.h>

namespace host {

namespace {
constexpr const char* kModuleFileName = "orvex.so";
// Where an installed program finds the module, from the folder it runs from.
constexpr const char* kInstalledModuleFolder = "../lib/orvex/";

// Names are matched without regard to case, as automation hosts expect.
bool SameName(const std::string& a, const std::string& b) {
    // Comparing the sizes first lets one length bound both strings, and keeps a prefix such as
    // "vol" from matching "volume".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

framework::VarType VarTypeOf(com::AutomationType type) {
    using com::AutomationType;
    using framework::VarType;
    switch (type) {
    case AutomationType::Bool:
        return VarType::Bool;
    case AutomationType::Short:
        return VarType::Short;
    case AutomationType::Long:
        return VarType::Long;
    case AutomationType::Float:
        return VarType::Float;
    case AutomationType::Double:
        return VarType::Double;
    case AutomationType::Text:
        return VarType::Text;
    case AutomationType::Color:
        return VarType::Color;
    // Void has no value type of its own, so it leaves the switch and becomes Empty, as does a type
    // without a case.
    case AutomationType::Void:
        break;
    }
    return VarType::Empty;
}
} // namespace

std::string ModuleBesideProgram() {
    return ModuleBesideProgram(kModuleFileName);
}

std::string ModuleBesideProgram(const char* fileName) {
    std::string program = shell::ModuleFileName();
    const auto slash = program.rfind('/');
    // The slash stays on the folder because file names are appended directly. A program path
    // without a slash stands for the current folder.
    const std::string folder =
        slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1);
    const std::string beside = folder + fileName;
    // For a program in /opt/x/bin/ this gives /opt/x/lib/orvex/ plus the file name. The ".." is
    // folded in the text alone, without following links.
    const std::string installed = std::filesystem::path(folder + kInstalledModuleFolder + fileName)
                                      .lexically_normal()
                                      .string();
    // The file beside the program wins when both exist. When neither does, the path beside the
    // program is still returned, so a result here does not prove that the file is there.
    return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed
                                                                                     : beside;
}

std::string DemoLibraryFile(const std::string& name) {
    const std::filesystem::path modules =
        std::filesystem::path(ModuleBesideProgram()).parent_path();
    // The places are tried in order, relative to the module's folder. From /opt/x/lib/orvex the
    // last one leads to /opt/x/share/orvex/demo, and from /opt/x/bin the second one does.
    for (const char* place : {"demo", "../share/orvex/demo", "../../share/orvex/demo"}) {
        const std::filesystem::path file = (modules / place / name).lexically_normal();
        // With an error code passed in, a place that cannot be examined counts as not holding the
        // file, and the search moves on instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return file.string();
    }
    return {};
}

// The stream is kept by reference and must outlive this object.
ControlSource::ControlSource(std::string fallbackModule, std::ostream& note)
    : fallbackModule_(std::move(fallbackModule)), note_(note) {}

com::HRESULT ControlSource::CreateObject(const com::CLSID& clsid, const com::IID& iid,
                                         void** object) {
    // Before the first ControlClass call the flag is false, so creation goes through the registry.
    if (!useFallback_)
        return com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, iid, object);
    com::ComPtr<com::IClassFactory> factory;
    com::HRESULT hr = com::CoGetClassObjectFromModule(fallbackModule_, clsid,
                                                      com::IID_IClassFactory, factory.PutVoid());
    // The factory is needed for this one call; its smart pointer releases it on return, while the
    // caller owns the reference placed in `object`.
    return com::FAILED(hr) ? hr : factory->CreateInstance(nullptr, iid, object);
}

com::CLSID ControlSource::ControlClass() {
    com::CLSID clsid;
    // The registry is asked on each call, so the flag describes the latest lookup. `noted_` is
    // separate so that repeated fallbacks print one message.
    useFallback_ = com::FAILED(com::CLSIDFromProgID(kControlProgId, &clsid));
    if (useFallback_) {
        clsid = CLSID_Orvex;
        if (!noted_) {
            note_ << "orvex-host: " << kControlProgId << " is not registered; using "
                  << fallbackModule_ << "\n";
            noted_ = true;
        }
    }
    return clsid;
}

std::string ControlSource::ControlModule(const com::CLSID& clsid) const {
    if (useFallback_)
        return fallbackModule_;
    com::HKEY key = nullptr;
    if (com::RegOpenKeyEx(com::HKEY_CLASSES_ROOT,
                          "CLSID\\" + com::StringFromCLSID(clsid) + "\\InprocServer32",
                          &key) != com::ERROR_SUCCESS)
        return {};
    std::string path;
    // The empty value name selects the key's default value, which is where COM registration puts
    // the server's path. A failed read falls through to the close below, so the key is released
    // either way.
    if (com::RegQueryValueEx(key, "", path) != com::ERROR_SUCCESS)
        path.clear();
    com::RegCloseKey(key);
    return path;
}

std::optional<ControlSource::Property> ControlSource::FindProperty(const std::string& name,
                                                                   std::string& error) {
    const com::CLSID clsid = ControlClass();
    if (!typeLibrary_) {
        const com::HRESULT hr = com::LoadTypeLib(ControlModule(clsid), typeLibrary_.Put());
        if (com::FAILED(hr)) {
            error = std::string("cannot read the type library of ") + kControlProgId + ": " +
                    com::FormatHResult(hr);
            return std::nullopt;
        }
    }
    const com::TypeLibrary& library = typeLibrary_->Library();
    for (const com::TypeLibType& type : library.types) {
        if (type.kind != com::TypeLibType::Kind::CoClass || type.guid != clsid)
            continue;
        for (const com::TypeLibReference& reference : type.implemented) {
            const com::TypeLibType* dispatch = library.Find(reference.name);
            // Source interfaces describe events the control fires, not properties it offers.
            // References that are not the default, or whose name the library does not resolve, are
            // passed over too.
            if (reference.source || !reference.isDefault || dispatch == nullptr)
                continue;
            for (const com::TypeLibMember& member : dispatch->members)
                if (member.kind == com::TypeLibMember::Kind::Property &&
                    SameName(member.name, name))
                    return Property{member.name, VarTypeOf(member.type)};
        }
    }
    // `error` is left untouched here, which lets a caller tell an unknown property from a library
    // that could not be read.
    return std::nullopt;
}

com::ComPtr<framework::IControlObject> ControlSource::CreateControl(std::string& error) {
    // Must come before CreateObject, which relies on the flag this call sets.
    const com::CLSID clsid = ControlClass();
    com::ComPtr<framework::IControlObject> control;
    const com::HRESULT hr = CreateObject(clsid, framework::IID_IControlObject, control.PutVoid());
    if (com::FAILED(hr))
        error = std::string("cannot create ") + kControlProgId + ": " + com::FormatHResult(hr);
    return control;
}

IOrvexHostView* HostViewOf(framework::IControlObject& control) {
    void* view = nullptr;
    if (com::FAILED(control.QueryInterface(IID_IOrvexHostView, &view)))
        return nullptr;
    // The reference the query added is the control's own; the host holds another.
    control.Release();
    // The query stored an IOrvexHostView pointer in the void pointer, so casting back to that same
    // type is exact.
    return static_cast<IOrvexHostView*>(view);
}

} // namespace host
