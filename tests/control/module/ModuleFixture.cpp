/*
 * Calls the module's entry points by name and looks into the registry for the tests. Entry loads
 * the module at its first use and keeps the handle, so all calls reach one copy. The registry
 * helpers open and close a key per call and report absence as a value. CapturedStderr redirects
 * the descriptor itself, so it also catches what the module writes.
 */
#include "tests/control/module/ModuleFixture.h"

#include "platform/com/ObjectCreation.h"
#include "platform/com/Registry.h"

#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>
#include <unistd.h>

namespace moduletest {

namespace {
void* Entry(const char* name) {
    // RTLD_LOCAL keeps the module's symbols from serving later lookups by other libraries.
    static void* module = ::dlopen(testsupport::kModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw std::runtime_error(std::string("cannot load the module: ") + ::dlerror());
    return ::dlsym(module, name);
}
} // namespace

com::HRESULT ModuleTest::DllRegisterServer() {
    return reinterpret_cast<com::DllRegisterServerFunction*>(Entry("DllRegisterServer"))();
}

com::HRESULT ModuleTest::DllUnregisterServer() {
    return reinterpret_cast<com::DllRegisterServerFunction*>(Entry("DllUnregisterServer"))();
}

com::HRESULT ModuleTest::DllCanUnloadNow() {
    return reinterpret_cast<com::DllCanUnloadNowFunction*>(Entry("DllCanUnloadNow"))();
}

bool ModuleTest::KeyExists(const std::string& path) {
    com::HKEY key = nullptr;
    if (com::RegOpenKeyEx(com::HKEY_CLASSES_ROOT, path, &key) != com::ERROR_SUCCESS)
        return false;
    com::RegCloseKey(key);
    return true;
}

std::string ModuleTest::Value(const std::string& path, const std::string& name) {
    com::HKEY key = nullptr;
    if (com::RegOpenKeyEx(com::HKEY_CLASSES_ROOT, path, &key) != com::ERROR_SUCCESS)
        return "<none>";
    std::string text;
    if (com::RegQueryValueEx(key, name, text) != com::ERROR_SUCCESS)
        text = "<none>";
    com::RegCloseKey(key);
    return text;
}

CapturedStderr::CapturedStderr() {
    // Text still buffered belongs to the old destination.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    std::FILE* file = std::tmpfile();
    // The duplicate keeps the temporary file alive after fclose.
    file_ = ::dup(::fileno(file));
    std::fclose(file);
    ::dup2(file_, STDERR_FILENO);
}

CapturedStderr::~CapturedStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(file_);
}

std::string CapturedStderr::Text() {
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    off_t at = 0;
    // pread leaves the shared file offset alone, so further writes to standard error still land at
    // the end.
    while ((n = ::pread(file_, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, size_t(n));
        at += n;
    }
    return text;
}

} // namespace moduletest
