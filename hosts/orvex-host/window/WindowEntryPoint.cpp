// The window module's one entry point: `play`, as the program would have run it in-process.

#include "hosts/orvex-host/WindowHost.h"
#include "hosts/orvex-host/WindowModule.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int
OrvexRunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return host::RunPlay(args, out, err);
}

// The program calls the entry through this type.
static_assert(std::is_same_v<decltype(OrvexRunPlay), host::WindowModuleEntry>);
