#pragma once

// The module object: one per module, made when the module is loaded. The framework's library
// entry (a ModuleEntry beside the module object) runs InitInstance at load and ExitInstance at
// unload.

#include <string>

namespace framework {

class ControlModule {
public:
    ControlModule();
    virtual ~ControlModule();
    ControlModule(const ControlModule&) = delete;
    ControlModule& operator=(const ControlModule&) = delete;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    // The module object of this module, or null.
    static ControlModule* Current();
    // The module's file: where its resources are read from and what the registry names.
    static std::string InstanceHandle();
};

class ModuleEntry {
public:
    explicit ModuleEntry(ControlModule& module) : module_(module) { module_.InitInstance(); }
    ~ModuleEntry() { module_.ExitInstance(); }
    ModuleEntry(const ModuleEntry&) = delete;
    ModuleEntry& operator=(const ModuleEntry&) = delete;

private:
    ControlModule& module_;
};

} // namespace framework
