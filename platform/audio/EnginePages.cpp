// The engine's release of mapped pages that have been played: a mapped sound stays in the page
// cache, shared with every process, but the pages this process has touched count as its own
// resident memory until it lets go of them. So resident memory follows what is being played.
// The thread that lets them go also puts the idle device to sleep (EngineDevice.cpp).
#include "platform/audio/Engine.h"

#include <algorithm>

namespace audio::detail {
namespace {

// Seconds of each stream's sound kept mapped around its reader, and how often (in seconds of
// output) the rest is let go.
constexpr double kKeepBehindSeconds = 1.0;
constexpr double kKeepAheadSeconds = 4.0;
constexpr double kReleaseEverySeconds = 1.0;

} // namespace

// Off the mixing thread: the engine lock is taken briefly to see where the readers are, and the
// pages are let go, and those ahead of each reader brought in, outside it.
void Engine::ReleasePlayedPages() {
    std::unique_lock<std::mutex> pages(pagesMutex_, std::try_to_lock);
    if (!pages.owns_lock())
        return;
    bool bringIn;
    {
        Lock lock(*this);
        bringIn = realtime_;
        if (outputRate_ == 0 ||
            mixedFrames_ - pagesReleasedAt_ < uint64_t(kReleaseEverySeconds * outputRate_))
            return;
        pagesReleasedAt_ = mixedFrames_;
        for (const Channel* c : channels_) {
            const PcmSound& sound = c->Sound();
            if (c->IsFreed() || !sound.storage->IsMapped())
                continue;
            const auto second = size_t(sound.rate) * sound.channels;
            // A real-time mixer's reader is known from what it published.
            const int64_t frame =
                realtime_ && !c->IsDecode() ? c->PublishedFrame() : c->ReaderFrame();
            mappedReaders_.push_back(MappedReader{sound.storage, size_t(frame) * sound.channels,
                                                  size_t(kKeepBehindSeconds * double(second)),
                                                  size_t(kKeepAheadSeconds * double(second))});
        }
    }
    // Each sound in turn, its readers in order: everything outside their windows goes.
    std::sort(mappedReaders_.begin(), mappedReaders_.end(),
              [](const MappedReader& a, const MappedReader& b) {
                  return a.storage != b.storage ? a.storage < b.storage : a.sample < b.sample;
              });
    for (size_t i = 0; i < mappedReaders_.size();) {
        const SampleStorage& storage = *mappedReaders_[i].storage;
        size_t from = 0;
        for (; i < mappedReaders_.size() && mappedReaders_[i].storage.get() == &storage; ++i) {
            const MappedReader& r = mappedReaders_[i];
            const size_t keepFrom = r.sample > r.keepBehind ? r.sample - r.keepBehind : 0;
            storage.ReleasePages(from, keepFrom);
            from = std::max(from, r.sample + r.keepAhead);
        }
        storage.ReleasePages(from, storage.Count());
    }
    // A real-time mixer must never wait for the disk: what it reads next is brought in here.
    if (bringIn)
        for (const MappedReader& r : mappedReaders_)
            r.storage->BringIn(r.sample, r.sample + r.keepAhead);
    // The last holder of a sound may be this list: it is freed here, off the mixing thread.
    mappedReaders_.clear();
}

void Engine::StartPageRelease() {
    pageReleaseStop_ = false;
    pageRelease_ = std::thread([this] {
        std::unique_lock<std::mutex> guard(pageReleaseMutex_);
        const auto period = std::chrono::duration<double>(kReleaseEverySeconds);
        while (!pageReleaseWake_.wait_for(guard, period, [this] { return pageReleaseStop_; })) {
            guard.unlock();
            ReleasePlayedPages();
            const bool asleep = SleepIdleDevice();
            guard.lock();
            // Nothing plays while the device sleeps, so there is nothing to let go either.
            if (asleep)
                pageReleaseWake_.wait(guard, [this] { return pageReleaseStop_ || !deviceAsleep_; });
        }
    });
}

void Engine::StopPageRelease() {
    {
        std::lock_guard<std::mutex> guard(pageReleaseMutex_);
        pageReleaseStop_ = true;
    }
    pageReleaseWake_.notify_all();
    if (pageRelease_.joinable())
        pageRelease_.join();
}

} // namespace audio::detail
