/*
 * Swaps the variable for the fixture's own folder in SetUp and restores the former value in
 * TearDown, or removes it if there was none.
 */
#include "tests/support/IsolatedDataHome.h"

#include <cstdlib>

namespace testsupport {

void IsolatedDataHome::SetUp() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("XDG_DATA_HOME", dataHome_.Path().c_str(), 1);
}

void IsolatedDataHome::TearDown() {
    if (hadPrevious_)
        setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace testsupport
