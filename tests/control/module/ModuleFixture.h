#pragma once

// A fresh registry for each test and the module of the build tree, loaded once for its entry
// points (the component system loads the same file and so reaches the same module).

#include "platform/com/HResult.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"

#include <string>

namespace moduletest {

class ModuleTest : public testsupport::IsolatedDataHome {
protected:
    static com::HRESULT DllRegisterServer();
    static com::HRESULT DllUnregisterServer();
    static com::HRESULT DllCanUnloadNow();

    static bool KeyExists(const std::string& path);
    // The default value (or the named one) of a key; "<none>" when it is missing.
    static std::string Value(const std::string& path, const std::string& name = "");
};

// What the process writes to standard error while it lives.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    std::string Text();

private:
    int saved_ = -1;
    int file_ = -1;
};

} // namespace moduletest
