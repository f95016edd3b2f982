#include "tools/soundexpand/ExpansionQueue.h"

#include "tools/soundexpand/ToolExpansion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace soundexpand {

namespace {

constexpr const char* kJobsVariable = "SOUNDEXPAND_JOBS";

bool Handled(expand::Outcome outcome) {
    return outcome == expand::Outcome::Expanded || outcome == expand::Outcome::DestinationExists;
}

// Sources that share a destination ("a.mp3" and "a.MP3" both make "a.wav") are expanded one
// after the other in listing order, so the first one writes it and the next finds it, as
// one-at-a-time work has it. Names that differ only in case are kept together too, for file
// systems that do not tell them apart.
std::vector<std::vector<size_t>> GroupByDestination(const std::vector<std::string>& sources) {
    std::map<std::string, size_t> groupOf;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string key = WavPathOf(sources[i]);
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        const auto [at, fresh] = groupOf.try_emplace(key, groups.size());
        if (fresh)
            groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

struct FileResult {
    std::string printed;
    bool handled = false;
    bool done = false;
};

} // namespace

unsigned JobsFromEnvironment() {
    const char* text = std::getenv(kJobsVariable);
    if (text == nullptr || *text < '0' || *text > '9')
        return 1;
    char* end = nullptr;
    const unsigned long jobs = std::strtoul(text, &end, 10);
    if (*end != '\0' || jobs == 0)
        return 1;
    return unsigned(std::min<unsigned long>(jobs, kMaxJobs));
}

bool ExpandFiles(const std::vector<std::string>& sources, unsigned jobs,
                 const std::function<void(const std::string&)>& print) {
    bool allHandled = true;
    if (jobs <= 1 || sources.size() <= 1) {
        for (const std::string& source : sources) {
            print(".");
            std::string printed;
            allHandled = Handled(ExpandForTool(source, printed)) && allHandled;
            print(printed);
        }
        return allHandled;
    }

    const std::vector<std::vector<size_t>> groups = GroupByDestination(sources);
    std::vector<FileResult> results(sources.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> nextGroup{0};
    // Groups are taken in the order of their first file, so the file printed next is the one
    // most likely done.
    auto work = [&] {
        for (size_t g = nextGroup++; g < groups.size(); g = nextGroup++) {
            for (const size_t i : groups[g]) {
                std::string printed;
                const bool handled = Handled(ExpandForTool(sources[i], printed));
                std::lock_guard<std::mutex> lock(mutex);
                results[i].printed = std::move(printed);
                results[i].handled = handled;
                results[i].done = true;
                finished.notify_all();
            }
        }
    };
    std::vector<std::thread> workers;
    const size_t wanted = std::min<size_t>(jobs, groups.size());
    try {
        while (workers.size() < wanted)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked: those that started do the work.
    }
    if (workers.empty())
        work();

    for (size_t i = 0; i < sources.size(); ++i) {
        print(".");
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return results[i].done; });
        const FileResult result = results[i];
        lock.unlock();
        allHandled = result.handled && allHandled;
        print(result.printed);
    }
    for (std::thread& worker : workers)
        worker.join();
    return allHandled;
}

} // namespace soundexpand
