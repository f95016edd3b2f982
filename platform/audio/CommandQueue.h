#pragma once

// A bounded queue between exactly one producer thread and one consumer thread: neither ever
// waits for the other, and nothing is allocated after construction. Each side publishes its
// index with release and reads the other's with acquire, so an item is whole when it is seen.

#include <array>
#include <atomic>
#include <cstddef>

namespace audio::detail {

template <typename T, size_t N> class CommandQueue {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "the capacity must be a power of two");

public:
    // Producer: false, and nothing queued, when the queue is full.
    bool Push(const T& item) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == N)
            return false;
        items_[tail & (N - 1)] = item;
        tail_.store(tail + 1, std::memory_order_seq_cst);
        return true;
    }
    // Consumer: false when the queue is empty.
    bool Pop(T& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_seq_cst))
            return false;
        item = items_[head & (N - 1)];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> items_{};
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

} // namespace audio::detail
