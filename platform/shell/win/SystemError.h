#pragma once

// The errno value of a Windows system error code (GetLastError), for the code that reports
// failures as errno values on every platform; EIO for a code without a counterpart.

namespace shell {

int ErrnoOfSystemError(unsigned long error);

} // namespace shell
