// The module shows hosts its four entry points and nothing else.

#include "tests/support/ModuleFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ModuleExports, TheDynamicSymbolTableHoldsExactlyTheFourEntryPoints) {
    // -D reads the dynamic table, the one a loader sees, and --defined-only leaves out the symbols
    // the module imports.
    const std::string command = std::string("nm -D --defined-only ") + testsupport::kModuleFile;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string address, type, name;
        // A line with fewer than three fields names no symbol and is skipped.
        if (words >> address >> type >> name)
            names.insert(name);
    }
    // A failed nm is reported as such, not as an empty list of names.
    ASSERT_EQ(::pclose(pipe), 0) << command;
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                            "DllRegisterServer", "DllUnregisterServer"}));
}

} // namespace
