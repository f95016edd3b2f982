#pragma once

namespace testsupport {

// The control module of this build tree.
inline constexpr const char* kModuleFile = ORVEX_MODULE_FILE;

} // namespace testsupport
