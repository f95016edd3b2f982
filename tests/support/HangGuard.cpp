#include "tests/support/HangGuard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kUnblockPause = std::chrono::milliseconds(100);

// Opening read-write never blocks and stands in for both a reader and a writer.
void UnblockFifos(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_fifo(error))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            continue;
        std::this_thread::sleep_for(kUnblockPause);
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        ::close(fd);
    }
}

} // namespace

bool FinishesUnaided(const std::filesystem::path& folder, const std::function<void()>& operation) {
    // A writer whose reader went away gets an error, not a signal that ends the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> helped{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
        while (!finished.wait_for(lock, patience, [&] { return done; })) {
            helped = true;
            patience = kUnblockPause;
            lock.unlock();
            UnblockFifos(folder);
            lock.lock();
        }
    });
    // An operation that throws still lets the watchdog go before the exception goes on.
    std::exception_ptr thrown;
    try {
        operation();
    } catch (...) {
        thrown = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    std::signal(SIGPIPE, previous);
    if (thrown)
        std::rethrow_exception(thrown);
    return !helped;
}

void MakeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0666) != 0)
        throw std::runtime_error("mkfifo failed for " + path.string());
}

} // namespace testsupport
