#include "platform/audio/MappingGuard.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr size_t kMaxGuardedRanges = 1024;

struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
};

std::array<GuardedRange, kMaxGuardedRanges> ranges;
std::mutex rangesMutex; // orders guarding and unguarding; never taken by the handler
struct sigaction previous {};
uintptr_t pageSize = 4096;

// A signal handler: touches only atomics and makes one system call.
void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardedRange& r : ranges) {
        const uintptr_t begin = r.begin.load(std::memory_order_acquire);
        const uintptr_t end = r.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end)
            continue;
        // From the faulting page to the end of the range: whatever the file lost, it lost
        // from some point on.
        const uintptr_t page = address & ~(pageSize - 1);
        void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED)
            return;
        break;
    }
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Not ours and nobody else's: the default action, on return from here.
    std::signal(signal, SIG_DFL);
}

void InstallHandler() {
    pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous);
}

} // namespace

bool GuardMapping(const void* begin, size_t bytes) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandler);
    std::lock_guard<std::mutex> guard(rangesMutex);
    for (GuardedRange& r : ranges) {
        if (r.begin.load(std::memory_order_relaxed) != 0)
            continue;
        const auto at = reinterpret_cast<uintptr_t>(begin);
        r.end.store(at + bytes, std::memory_order_release);
        r.begin.store(at, std::memory_order_release);
        return true;
    }
    return false;
}

void UnguardMapping(const void* begin) {
    std::lock_guard<std::mutex> guard(rangesMutex);
    for (GuardedRange& r : ranges) {
        if (r.begin.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(begin)) {
            r.begin.store(0, std::memory_order_release);
            r.end.store(0, std::memory_order_release);
        }
    }
}

} // namespace audio::detail
