/*
 * Sends a message to standard error with bare write calls, resuming after short writes and signals
 * and dropping the rest on failure.
 */
#include "platform/shell/DebugOutput.h"

#include <cerrno>
#include <unistd.h>

namespace shell {

void OutputDebugString(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace shell
