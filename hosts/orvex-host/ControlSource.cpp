#include "hosts/orvex-host/ControlSource.h"

#include "control/OrvexClassIds.h"
#include "control/OrvexCtrl.h"
#include "platform/com/ObjectCreation.h"
#include "platform/shell/ModuleResources.h"

#include <filesystem>
#include <ostream>
#include <unistd.h>

namespace host {

namespace {
// The build names the module file (orvex.so, orvex.ocx).
constexpr const char* kModuleFileName = ORVEX_CONTROL_MODULE_FILE;
// Where an installed program finds the module, from the folder it runs from.
constexpr const char* kInstalledModuleFolder = "../lib/orvex/";
} // namespace

std::string ModuleBesideProgram() {
    return ModuleBesideProgram(kModuleFileName);
}

std::string ModuleBesideProgram(const char* fileName) {
    // The platform's separators: the program's path names its folder in them.
    const std::filesystem::path folder =
        std::filesystem::path(shell::ModuleFileName()).parent_path();
    const std::string beside = (folder / fileName).string();
    const std::string installed =
        (folder / kInstalledModuleFolder / fileName).lexically_normal().string();
    return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed
                                                                                     : beside;
}

std::string DemoLibraryFile(const std::string& name) {
    const std::filesystem::path modules =
        std::filesystem::path(ModuleBesideProgram()).parent_path();
    for (const char* place : {"demo", "../share/orvex/demo", "../../share/orvex/demo"}) {
        const std::filesystem::path file = (modules / place / name).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return file.string();
    }
    return {};
}

ControlSource::ControlSource(std::string fallbackModule, std::ostream& note)
    : fallbackModule_(std::move(fallbackModule)), note_(note) {}

com::HRESULT ControlSource::CreateObject(const com::CLSID& clsid, const com::IID& iid,
                                         void** object) {
    if (!useFallback_)
        return com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, iid, object);
    com::ComPtr<com::IClassFactory> factory;
    com::HRESULT hr = com::CoGetClassObjectFromModule(fallbackModule_, clsid,
                                                      com::IID_IClassFactory, factory.PutVoid());
    return com::FAILED(hr) ? hr : factory->CreateInstance(nullptr, iid, object);
}

com::ComPtr<framework::IControlObject> ControlSource::CreateControl(std::string& error) {
    com::CLSID clsid;
    useFallback_ = com::FAILED(com::CLSIDFromProgID(kControlProgId, &clsid));
    if (useFallback_) {
        clsid = CLSID_Orvex;
        if (!noted_) {
            note_ << "orvex-host: " << kControlProgId << " is not registered; using "
                  << fallbackModule_ << "\n";
            noted_ = true;
        }
    }
    com::ComPtr<framework::IControlObject> control;
    const com::HRESULT hr = CreateObject(clsid, framework::IID_IControlObject, control.PutVoid());
    if (com::FAILED(hr))
        error = std::string("cannot create ") + kControlProgId + ": " + com::FormatHResult(hr);
    return control;
}

COrvexCtrl* MutableRecordOf(framework::IControlObject& control) {
    void* record = nullptr;
    if (com::FAILED(control.QueryInterface(IID_IOrvexRecord, &record)))
        return nullptr;
    // The reference the query added is the control's own; the host holds another.
    control.Release();
    return static_cast<COrvexCtrl*>(record);
}

const COrvexCtrl* RecordOf(framework::IControlObject& control) {
    return MutableRecordOf(control);
}

} // namespace host
