#pragma once

// `orvex-host register MODULE` and `orvex-host unregister MODULE`: load MODULE, call its
// DllRegisterServer or DllUnregisterServer, print the result. 0 when the call succeeded,
// 1 when it failed or the module could not be loaded, 2 for a usage error.

#include <ostream>
#include <string>
#include <vector>

namespace host {

int RunRegister(const std::vector<std::string>& args, bool enter, std::ostream& out,
                std::ostream& err);

} // namespace host
