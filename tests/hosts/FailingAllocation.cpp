/*
 * Replaces the program's global operator new and delete with malloc and free, and refuses any
 * single request above a limit that tests set. The plain and nothrow forms of new both end in
 * Allocate, which checks the limit. The limit holds for the whole process, so a test that lowers
 * it must lift it again.
 */
#include "tests/hosts/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The largest size_t, which no request can exceed. It is constant-initialized, so allocations made
// during static initialization already see it.
std::atomic<size_t> limit{size_t(-1)};

void* Allocate(size_t bytes) {
    if (bytes > limit.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    for (;;) {
        // malloc(0) may return null, which would look like exhausted memory, so an empty request
        // takes one byte.
        if (void* p = std::malloc(bytes != 0 ? bytes : 1))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, so malloc is tried again until it succeeds, the handler
        // throws or none is installed.
        handler();
    }
}

void* AllocateOrNull(size_t bytes) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

namespace testsupport {

void FailAllocationsAbove(size_t bytes) {
    limit.store(bytes, std::memory_order_relaxed);
}

void AllowAllAllocations() {
    limit.store(size_t(-1), std::memory_order_relaxed);
}

} // namespace testsupport

// Every form that pairs with malloc and free; the aligned forms keep their defaults, which pair
// with each other.
void* operator new(size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](size_t bytes) {
    return Allocate(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateOrNull(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateOrNull(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
