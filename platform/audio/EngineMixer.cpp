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

// Mixing thread: no allocation, no I/O, no waiting. Called with the lock held; leaves the block
// in mix_ for the caller to convert.
void Engine::MixLocked(size_t frames) {
    std::fill(mix_.begin(), mix_.begin() + long(2 * frames), 0.0f);
    const bool keepMarks = device_ == Device::Default;
    mixing_ = true;
    // Callbacks may free channels but not create them, so the list only shrinks, and only
    // after this walk.
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel* c = channels_[i];
        if (!c->IsFreed() && !c->IsDecode() && c->IsPlaying())
            c->Mix(mix_.data(), frames, mixedFrames_, keepMarks);
    }
    // A channel that a later channel's callback started, at a frame of this block, after the
    // walk had passed it; each channel is mixed once a block, so this ends.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < channels_.size(); ++i) {
            Channel* c = channels_[i];
            if (!c->IsFreed() && !c->IsDecode() && c->IsPlaying() && !c->MixedBlock(mixedFrames_)) {
                c->Mix(mix_.data(), frames, mixedFrames_, keepMarks);
                again = true;
            }
        }
    }
    mixing_ = false;
    std::erase_if(channels_, [](const Channel* c) { return c->IsFreed(); });
    mixedFrames_ += frames;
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

// Mixing thread, with the lock held: whether the default device still plays, noting where and
// when the block it asks for begins.
bool Engine::BeginDeviceBlock() {
    if (device_ != Device::Default)
        return false;
    lastBlockStart_ = mixedFrames_;
    lastBlockTime_ = DefaultOutput::BlockTime();
    return true;
}

// SDL's audio thread.
void Engine::RenderDevice(void* self, int16_t* out, size_t frames) {
    Engine& engine = *static_cast<Engine*>(self);
    Lock lock(engine);
    if (!engine.BeginDeviceBlock()) {
        std::memset(out, 0, frames * 2 * sizeof(int16_t));
        return;
    }
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        engine.MixLocked(n);
        ToSamples(engine.mix_.data(), out + 2 * done, 2 * n);
        done += n;
    }
}

// The page's worklet, whose output takes a plane of floats a channel.
void Engine::RenderDevice(void* self, float* left, float* right, size_t frames) {
    Engine& engine = *static_cast<Engine*>(self);
    Lock lock(engine);
    if (!engine.BeginDeviceBlock()) {
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
        return;
    }
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        engine.MixLocked(n);
        ToPlanes(engine.mix_.data(), left + done, right + done, n);
        done += n;
    }
}

// The frame at the speaker: the block handed to the device last starts playing once the one
// before it has played out.
uint64_t Engine::HeardOutputFrame() const {
    if (mixedFrames_ == 0)
        return 0;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lastBlockTime_).count();
    const int64_t played =
        std::clamp<int64_t>(std::llround(elapsed * outputRate_), 0, int64_t(blockFrames_));
    const int64_t heard = int64_t(lastBlockStart_) - int64_t(blockFrames_) + played;
    return uint64_t(std::clamp<int64_t>(heard, 0, int64_t(mixedFrames_)));
}

} // namespace audio::detail
