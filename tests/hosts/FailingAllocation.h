#pragma once

#include <cstddef>

namespace testsupport {

// This test binary replaces the global operator new: while a limit is set, an allocation of
// more bytes fails as one does when memory runs out.
void FailAllocationsAbove(size_t bytes);
void AllowAllAllocations();

} // namespace testsupport
