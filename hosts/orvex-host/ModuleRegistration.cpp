#include "hosts/orvex-host/ModuleRegistration.h"

#include "platform/com/HResult.h"
#include "platform/com/ObjectCreation.h"
#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <dlfcn.h>

namespace host {

int RunRegister(const std::vector<std::string>& args, bool enter, std::ostream& out,
                std::ostream& err) {
    const char* command = enter ? "register" : "unregister";
    const char* entry = enter ? "DllRegisterServer" : "DllUnregisterServer";
    if (args.size() != 1) {
        err << "usage: orvex-host " << command << " MODULE\n";
        return 2;
    }
    // The module records where it was loaded from, so it is loaded by its absolute path.
    char* resolved = ::realpath(args[0].c_str(), nullptr);
    if (resolved == nullptr) {
        err << "orvex-host " << command << ": no module " << args[0] << "\n";
        return 1;
    }
    const std::string path = resolved;
    std::free(resolved);
    // The loader's own open blocks for ever on a FIFO: only a regular file is handed to it.
    if (!shell::OpenRegularFile(path).IsOpen()) {
        err << "orvex-host " << command << ": cannot load " << path << ": "
            << (errno == EINVAL ? "not a regular file" : std::strerror(errno)) << "\n";
        return 1;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        err << "orvex-host " << command << ": cannot load " << path << ": " << ::dlerror() << "\n";
        return 1;
    }
    auto* call = reinterpret_cast<com::DllRegisterServerFunction*>(::dlsym(module, entry));
    if (call == nullptr) {
        err << "orvex-host " << command << ": " << path << " exports no " << entry << "\n";
        ::dlclose(module);
        return 1;
    }
    const com::HRESULT hr = call();
    ::dlclose(module);
    out << entry << ": " << com::FormatHResult(hr) << "\n";
    return com::SUCCEEDED(hr) ? 0 : 1;
}

} // namespace host
