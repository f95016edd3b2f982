// The engine's mixer: every playing channel added into one block and converted to 16 bits, for
// the offline and capture devices on the caller's thread and for SDL's device on its thread (to
// planes of floats for the page's worklet); and the clock that says which output frame is at
// the speaker.
#include "platform/audio/Engine.h"
#include "platform/audio/SampleConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting. Called with the lock held, or on a
// real-time device's thread over what it owns; leaves the block in mix_ for the caller to
// convert.
bool Engine::MixLocked(size_t frames) {
    std::fill(mix_.begin(), mix_.begin() + long(2 * frames), 0.0f);
    const bool keepMarks = device_ == Device::Default;
    std::vector<Channel*>& channels = realtime_ ? live_ : channels_;
    const uint64_t first = mixedFrames_.load(std::memory_order_relaxed);
    mixing_ = true;
    startedWhileMixing_ = false;
    bool mixed = false;
    // Callbacks may free channels but not create them, so the list only shrinks, and only
    // after this walk.
    for (size_t i = 0; i < channels.size(); ++i) {
        Channel* c = channels[i];
        if (!c->IsFreed() && !c->IsDecode() && c->IsPlaying()) {
            c->Mix(mix_.data(), frames, first, keepMarks);
            mixed = true;
        }
    }
    // A channel that a later channel's callback started, at a frame of this block, after the
    // walk had passed it; each channel is mixed once a block, so this ends.
    while (startedWhileMixing_) {
        startedWhileMixing_ = false;
        for (size_t i = 0; i < channels.size(); ++i) {
            Channel* c = channels[i];
            if (!c->IsFreed() && !c->IsDecode() && c->IsPlaying() && !c->MixedBlock(first)) {
                c->Mix(mix_.data(), frames, first, keepMarks);
                mixed = true;
            }
        }
    }
    mixing_ = false;
    std::erase_if(channels, [](const Channel* c) { return c->IsFreed(); });
    mixedFrames_.store(first + frames, std::memory_order_relaxed);
    return mixed;
}

size_t Engine::RenderOutput(int16_t* out, size_t frames) {
    if (InsideCallback() || out == nullptr)
        return 0;
    size_t done = 0;
    while (done < frames) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        bool capture;
        {
            Lock lock(*this);
            if (device_ != Device::Offline && device_ != Device::Capture)
                break;
            capture = device_ == Device::Capture;
            MixLocked(n);
            ToSamples(mix_.data(), out + 2 * done, 2 * n);
        }
        if (capture)
            capture_.Write(out + 2 * done, n);
        done += n;
    }
    ReleasePlayedPages();
    return done;
}

// Mixing thread: no allocation, no I/O, no waiting. A real-time device's block: the host's
// commands first, then the mix in pieces of at most kMaxBlockFrames, each handed to `convert`,
// then what the host reads, published.
template <typename Convert> void Engine::MixDeviceBlock(size_t frames, Convert convert) {
    blockSeq_.fetch_add(1, std::memory_order_seq_cst);
    if (device_ != Device::Default) {
        convert(nullptr, 0, frames);
        blockSeq_.fetch_add(1, std::memory_order_release);
        return;
    }
    const uint64_t start = mixedFrames_.load(std::memory_order_relaxed);
    const int64_t time = DefaultOutput::BlockTime().time_since_epoch().count();
    // Whether this block does anything but silence, for the device's sleep.
    bool active = ApplyCommands();
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        active = MixLocked(n) || active;
        convert(mix_.data(), done, n);
        done += n;
    }
    PublishBlock(start, time);
    active = active || !retiring_.empty();
    idleFrames_.store(active ? 0 : idleFrames_.load(std::memory_order_relaxed) + frames,
                      std::memory_order_release);
    blockSeq_.fetch_add(1, std::memory_order_release);
}

// SDL's audio thread: no allocation, no I/O, no waiting.
void Engine::RenderDevice(void* self, int16_t* out, size_t frames) {
    Engine& engine = *static_cast<Engine*>(self);
    MixerScope scope;
    engine.MixDeviceBlock(frames, [&](const float* mix, size_t at, size_t n) {
        if (mix == nullptr)
            std::memset(out + 2 * at, 0, n * 2 * sizeof(int16_t));
        else
            ToSamples(mix, out + 2 * at, 2 * n);
    });
}

// The page's worklet, whose output takes a plane of floats a channel.
void Engine::RenderDevice(void* self, float* left, float* right, size_t frames) {
    Engine& engine = *static_cast<Engine*>(self);
    MixerScope scope;
    engine.MixDeviceBlock(frames, [&](const float* mix, size_t at, size_t n) {
        if (mix == nullptr) {
            std::memset(left + at, 0, n * sizeof(float));
            std::memset(right + at, 0, n * sizeof(float));
        } else {
            ToPlanes(mix, left + at, right + at, n);
        }
    });
}

// Host thread: the frame at the speaker, from the clock the mixer published. The block handed
// to the device last starts playing once the one before it has played out.
uint64_t Engine::HeardOutputFrame() const {
    uint64_t blockStart, mixed;
    int64_t blockTime;
    for (;;) {
        const uint64_t before = clockSeq_.load(std::memory_order_acquire);
        blockStart = clockBlockStart_.load(std::memory_order_acquire);
        blockTime = clockBlockTime_.load(std::memory_order_acquire);
        mixed = clockMixed_.load(std::memory_order_acquire);
        if (before % 2 == 0 && clockSeq_.load(std::memory_order_relaxed) == before)
            break;
    }
    if (mixed == 0)
        return 0;
    const auto then =
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(blockTime));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
    const int64_t played =
        std::clamp<int64_t>(std::llround(elapsed * outputRate_), 0, int64_t(blockFrames_));
    const int64_t heard = int64_t(blockStart) - int64_t(blockFrames_) + played;
    return uint64_t(std::clamp<int64_t>(heard, 0, int64_t(mixed)));
}

} // namespace audio::detail
