#pragma once

#include <cstddef>

namespace audio::detail {

// A file mapped read-only faults (SIGBUS) where the file was truncated after mapping. Within a
// guarded range the fault is answered by putting zero pages in place of the lost part, so the
// reader goes on and hears silence there; faults anywhere else go to the handler that was
// installed before. The handler is installed at the first guard.
//
// False when the table of guarded ranges is full: such a file is then not mapped.
bool GuardMapping(const void* begin, size_t bytes);
// Before the range is unmapped.
void UnguardMapping(const void* begin);

} // namespace audio::detail
