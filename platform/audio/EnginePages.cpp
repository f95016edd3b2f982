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
// A mapped sound of at most this many bytes of samples (about 95 s of 44.1 kHz stereo) is kept
// whole: every practice loop is, wherever its passes and slices jump.
constexpr size_t kKeepWholeBytes = size_t(16) << 20;

} // namespace

// Under the engine lock: the parts of c's mapped sound that its reader reads now or may jump to
// next. A sound short enough is kept whole; of a longer one, the window around the reader, the
// start where a looping reader wraps, and the places it was moved to lately, which a sequencer
// jumps back to. So a jump never lands on pages that were let go.
void Engine::NotePagesToKeep(const Channel& c) {
    const PcmSound& sound = c.Sound();
    const size_t count = sound.storage->Count();
    auto keep = [&](size_t from, size_t to) {
        keptPages_.push_back(KeptPages{sound.storage, from, std::min(to, count)});
    };
    if (count <= kKeepWholeBytes / sizeof(int16_t)) {
        keep(0, count);
        return;
    }
    const auto second = double(sound.rate) * sound.channels;
    const auto behind = size_t(kKeepBehindSeconds * second);
    const auto ahead = size_t(kKeepAheadSeconds * second);
    // A real-time mixer's reader is known from what it published.
    const int64_t frame = realtime_ && !c.IsDecode() ? c.PublishedFrame() : c.ReaderFrame();
    const size_t sample = size_t(frame) * sound.channels;
    keep(sample > behind ? sample - behind : 0, sample + ahead);
    if (c.Loops())
        keep(0, ahead);
    for (size_t i = 0; i < kJumpTargets; ++i)
        if (const int64_t target = c.JumpTarget(i); target >= 0)
            keep(size_t(target) * sound.channels, size_t(target) * sound.channels + ahead);
}

// Off the mixing thread: the engine lock is taken briefly to see where the readers are, and the
// pages are let go, and those they may read next brought in, outside it.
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
        for (const Channel* c : channels_)
            if (!c->IsFreed() && c->Sound().storage->IsMapped())
                NotePagesToKeep(*c);
    }
    // Each sound in turn, its kept parts in order: everything between them goes.
    std::sort(keptPages_.begin(), keptPages_.end(), [](const KeptPages& a, const KeptPages& b) {
        return a.storage != b.storage ? a.storage < b.storage : a.from < b.from;
    });
    for (size_t i = 0; i < keptPages_.size();) {
        const SampleStorage& storage = *keptPages_[i].storage;
        size_t from = 0;
        for (; i < keptPages_.size() && keptPages_[i].storage.get() == &storage; ++i) {
            const KeptPages& k = keptPages_[i];
            storage.ReleasePages(from, k.from);
            from = std::max(from, k.to);
        }
        storage.ReleasePages(from, storage.Count());
    }
    // A real-time mixer must never wait for the disk: what it may read next is brought in here.
    if (bringIn)
        for (const KeptPages& k : keptPages_)
            k.storage->BringIn(k.from, k.to);
    // The last holder of a sound may be this list: it is freed here, off the mixing thread.
    keptPages_.clear();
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
