#include "platform/audio/Channel.h"

#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace audio::detail {
namespace {

constexpr int64_t kNoFrame = std::numeric_limits<int64_t>::max();
constexpr float kFracScale = 1.0f / 4294967296.0f;

} // namespace

uint64_t Channel::syncOutFrame_ = 0;

Channel::Channel(HSTREAM handle, PcmSound&& sound, DWORD flags, uint32_t outputRate)
    : handle_(handle), sound_(std::move(sound)), samples_(sound_.Samples()),
      length_(sound_.Frames()), outputRate_(outputRate ? outputRate : sound_.rate),
      decode_((flags & BASS_STREAM_DECODE) != 0), loop_((flags & BASS_SAMPLE_LOOP) != 0),
      rate_(sound_.rate), step_(StepFor(rate_)) {
    for (std::atomic<int64_t>& target : jumpTargets_)
        target.store(-1, std::memory_order_relaxed);
}

// Mixing thread: no allocation, no I/O, no waiting.
BASS_CHANNELINFO Channel::Info() const {
    BASS_CHANNELINFO info{};
    info.freq = sound_.rate;
    info.chans = sound_.channels;
    info.flags = (loop_ ? BASS_SAMPLE_LOOP : 0u) | (decode_ ? BASS_STREAM_DECODE : 0u);
    info.ctype = sound_.containerType;
    info.origres = sound_.originalBits;
    return info;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::Play(bool restart) {
    // The marks of an earlier run would project the reader across the pause.
    if (!playing_) {
        markCount_ = 0;
        markNext_ = 0;
    }
    if (restart || ended_) {
        frame_ = 0;
        frac_ = 0;
        ended_ = false;
        DisarmAll();
        ArmRange(0, 0);
        join_ = Join{};
    }
    playing_ = true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::PlayFromOutputFrame(bool restart, uint64_t outFrame) {
    const bool wasPlaying = playing_;
    Play(restart);
    // A channel already sounding goes on where it is; only a start waits for its frame.
    if (!wasPlaying || restart)
        startOut_ = outFrame;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::HasDataLeft() const {
    if ((loop_ && length_ > 0) || frame_ < length_)
        return true;
    for (size_t i = 0; i < syncCount_; ++i)
        if (syncs_[i].armed || syncs_[i].frame > frame_)
            return true;
    return false;
}

// Mixing thread: no allocation, no I/O, no waiting.
int64_t Channel::ReaderFrame() const {
    return std::min(frame_, length_);
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::SetReaderFrame(int64_t frame) {
    if (!MoveReader(frame))
        return false;
    join_.EndShaping();
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::NoteJumpTarget(int64_t frame) {
    for (const std::atomic<int64_t>& target : jumpTargets_)
        if (target.load(std::memory_order_relaxed) == frame)
            return;
    jumpTargets_[jumpTargetNext_].store(frame, std::memory_order_relaxed);
    jumpTargetNext_ = (jumpTargetNext_ + 1) % kJumpTargets;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::MoveReader(int64_t frame) {
    if (frame < 0 || frame > length_)
        return false;
    DisarmAll();
    NoteJumpTarget(frame);
    // A position is a whole frame: the reader lands on it exactly, whatever fraction of a
    // frame an earlier rate left it at, so a channel at the output rate is copied bit-exact.
    frame_ = frame;
    frac_ = 0;
    ended_ = false;
    // A jump from a sync callback keeps what the reader had passed beyond the sync.
    ArmRange(frame_, frame_ + lead_);
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
uint64_t Channel::StepFor(double hz) const {
    return uint64_t(std::llround(hz / double(outputRate_) * double(kUnitStep)));
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::SetRate(double hz) {
    rate_ = hz;
    step_ = StepFor(hz);
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::SetVolume(double volume) {
    volumeSlide_.active = false;
    stopAtSlideEnd_ = false;
    volume_ = volume;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::SetPan(double pan) {
    pan_ = pan;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::SlideVolume(double volume, int64_t frames, bool stopAtEnd) {
    if (frames <= 0) {
        SetVolume(volume);
        if (stopAtEnd)
            playing_ = false;
        return;
    }
    volumeSlide_ = Slide{true, Volume(), volume, frames, 0};
    stopAtSlideEnd_ = stopAtEnd;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::AddSync(HSYNC handle, int64_t frame, SYNCPROC* proc, DWORD user) {
    if (syncCount_ == syncs_.size())
        return false;
    // A sync at the reader's position fires before the next frame is mixed.
    // In the silence past the end the reader is reported at the length: a sync there is at it.
    const bool armed =
        (frame >= frame_ && frame <= frame_ + lead_) || (frame_ > length_ && frame == length_);
    syncs_[syncCount_++] = Sync{handle, frame, proc, user, armed};
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::RemoveSync(HSYNC handle) {
    for (size_t i = 0; i < syncCount_; ++i) {
        if (syncs_[i].handle == handle) {
            std::copy(syncs_.begin() + long(i) + 1, syncs_.begin() + long(syncCount_),
                      syncs_.begin() + long(i));
            --syncCount_;
            return true;
        }
    }
    return false;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::ArmRange(int64_t first, int64_t last) {
    for (size_t i = 0; i < syncCount_; ++i)
        if (syncs_[i].frame >= first && syncs_[i].frame <= last)
            syncs_[i].armed = true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::DisarmAll() {
    for (size_t i = 0; i < syncCount_; ++i)
        syncs_[i].armed = false;
}

// Mixing thread: no allocation, no I/O, no waiting.
int64_t Channel::NextSyncAfter(int64_t frame) const {
    int64_t next = kNoFrame;
    for (size_t i = 0; i < syncCount_; ++i)
        if (syncs_[i].frame > frame && syncs_[i].frame < next)
            next = syncs_[i].frame;
    return next;
}

// Mixing thread: no allocation, no I/O, no waiting.
// Fires the armed syncs in position order (ties in the order they were set). The callback may
// move the reader, set and remove syncs, pause or free the channel: all of it acts at once.
void Channel::FireDue(int& firings) {
    int64_t reached = frame_ + lead_;
    for (;;) {
        Sync* due = nullptr;
        for (size_t i = 0; i < syncCount_; ++i) {
            Sync& s = syncs_[i];
            if (s.armed && (!due || s.frame < due->frame))
                due = &s;
        }
        if (!due)
            break;
        if (firings >= kMaxFiringsWithoutFrame) {
            DisarmAll();
            break;
        }
        ++firings;
        due->armed = false;
        frame_ = due->frame;
        lead_ = reached - due->frame;
        const HSYNC sync = due->handle;
        SYNCPROC* proc = due->proc;
        const DWORD user = due->user;
        proc(sync, handle_, 0, user);
        reached = frame_ + lead_;
        if (freed_)
            break;
    }
    frame_ = reached;
    lead_ = 0;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::Prepare() {
    int firings = 0;
    for (;;) {
        FireDue(firings);
        if (freed_ || (!decode_ && !playing_))
            return false;
        if (frame_ < length_)
            return true;
        if (loop_ && length_ > 0) {
            frame_ %= length_;
            join_.EndShaping(); // its frames were those of the pass just ended
            if (firings < kMaxFiringsWithoutFrame)
                ArmRange(0, frame_);
            continue;
        }
        // Past the end without the loop flag: silence up to the next sync, if there is one.
        if (NextSyncAfter(frame_) != kNoFrame)
            return true;
        frame_ = length_;
        frac_ = 0;
        ended_ = true;
        playing_ = false;
        return false;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
int64_t Channel::SegmentLimit() const {
    int64_t limit = std::min(NextSyncAfter(frame_), JoinBoundary());
    if (frame_ < length_)
        limit = std::min(limit, length_);
    return limit;
}

// Mixing thread: no allocation, no I/O, no waiting.
size_t Channel::SlideBound(size_t frames) const {
    if (volumeSlide_.active)
        frames = std::min(frames, size_t(volumeSlide_.total - volumeSlide_.done));
    return frames;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::AdvanceSlide(int64_t frames) {
    if (volumeSlide_.active && (volumeSlide_.done += frames) >= volumeSlide_.total) {
        const bool stop = stopAtSlideEnd_;
        SetVolume(volumeSlide_.to);
        if (stop)
            playing_ = false;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
int16_t Channel::SampleAt(int64_t frame, uint32_t channel) const {
    if (frame < 0 || frame >= length_) {
        if (!loop_ || length_ == 0)
            return 0;
        frame %= length_;
        if (frame < 0)
            frame += length_;
    }
    return samples_[size_t(frame) * sound_.channels + channel];
}

// Mixing thread: no allocation, no I/O, no waiting.
// Balance: the far side is turned down, the near side stays whole, so centre is unity.
void Channel::GainsAt(int64_t k, float& left, float& right) const {
    const double volume =
        volumeSlide_.active ? volumeSlide_.ValueAt(volumeSlide_.done + k) : volume_;
    left = float(volume * (pan_ > 0.0 ? 1.0 - pan_ : 1.0));
    right = float(volume * (pan_ < 0.0 ? 1.0 + pan_ : 1.0));
}

// Mixing thread: no allocation, no I/O, no waiting.
template <bool kVaryingGain> void Channel::MixCopy(float* mix, size_t frames) {
    if (frame_ >= length_)
        return; // the silence past the end
    const uint32_t channels = sound_.channels;
    const int16_t* src = samples_ + size_t(frame_) * channels;
    float gl, gr;
    GainsAt(0, gl, gr);
    if (!kVaryingGain && channels == 2) {
        // The common case, kept simple enough for the compiler to vectorise.
        size_t j = 0;
#if defined(__wasm_simd128__)
        // The compiler leaves the loop below scalar for WebAssembly, and a widening of four
        // samples followed by their conversion back to one sample at a time: four frames at a
        // time here, with the same products and sums, each sample widened as the upper half
        // of a 32-bit lane shifted down.
        const v128_t gains = wasm_f32x4_make(gl, gr, gl, gr);
        for (; j + 8 <= 2 * frames; j += 8) {
            const v128_t raw = wasm_v128_load(src + j);
            const v128_t first = wasm_f32x4_convert_i32x4(
                wasm_i32x4_shr(wasm_i16x8_shuffle(raw, raw, 0, 0, 1, 1, 2, 2, 3, 3), 16));
            const v128_t second = wasm_f32x4_convert_i32x4(
                wasm_i32x4_shr(wasm_i16x8_shuffle(raw, raw, 4, 4, 5, 5, 6, 6, 7, 7), 16));
            wasm_v128_store(mix + j,
                            wasm_f32x4_add(wasm_v128_load(mix + j), wasm_f32x4_mul(first, gains)));
            wasm_v128_store(mix + j + 4, wasm_f32x4_add(wasm_v128_load(mix + j + 4),
                                                        wasm_f32x4_mul(second, gains)));
        }
#endif
        for (; j < 2 * frames; j += 2) {
            mix[j] += float(src[j]) * gl;
            mix[j + 1] += float(src[j + 1]) * gr;
        }
        return;
    }
    const uint32_t right = channels > 1 ? 1 : 0;
    for (size_t i = 0; i < frames; ++i, src += channels) {
        if constexpr (kVaryingGain)
            GainsAt(int64_t(i), gl, gr);
        mix[2 * i] += float(src[0]) * gl;
        mix[2 * i + 1] += float(src[right]) * gr;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
// Four-point cubic interpolation at a fractional reader position; stops early once the reader
// reaches `limit` (a sync or the end), so that it can be handled before the next frame.
template <bool kVaryingGain>
size_t Channel::MixResampled(float* mix, size_t frames, int64_t limit) {
    const int64_t channels = sound_.channels;
    const int64_t right = channels > 1 ? 1 : 0;
    const int16_t* data = samples_;
    const int64_t interiorEnd = length_ - 2;
    float gl, gr;
    GainsAt(0, gl, gr);
    const uint64_t step = step_;
    int64_t frame = frame_;
    uint32_t frac = frac_;
    size_t i = 0;
    while (i < frames) {
        if constexpr (kVaryingGain)
            GainsAt(int64_t(i), gl, gr);
#if defined(__SSE2__)
        if (!kVaryingGain && channels == 2 && i + 4 <= frames) {
            // Runs of frames while they all lie inside the sound and before the limit.
            StereoReader reader{data, length_, frame, frac, step};
            i += MixCubicStereoRuns(reader, limit, frames - i, gl, gr, mix + 2 * i);
            frame = reader.frame;
            frac = reader.frac;
            if (i == frames)
                break;
        }
#endif
        const float t = float(frac) * kFracScale;
        const bool interior = frame >= 1 && frame < interiorEnd;
#if defined(__SSE2__)
        if (interior && channels == 2) {
            MixCubicStereo(data + (frame - 1) * 2, t, _mm_setr_ps(gl, gr, 0.0f, 0.0f), mix + 2 * i);
        } else
#endif
        {
            const CubicWeights w(t);
            float l, r;
            if (interior) {
                const int16_t* p = data + (frame - 1) * channels;
                l = w.Apply(p[0], p[channels], p[2 * channels], p[3 * channels]);
                r = w.Apply(p[right], p[channels + right], p[2 * channels + right],
                            p[3 * channels + right]);
            } else {
                const auto c = uint32_t(right);
                l = w.Apply(SampleAt(frame - 1, 0), SampleAt(frame, 0), SampleAt(frame + 1, 0),
                            SampleAt(frame + 2, 0));
                r = w.Apply(SampleAt(frame - 1, c), SampleAt(frame, c), SampleAt(frame + 1, c),
                            SampleAt(frame + 2, c));
            }
            mix[2 * i] += l * gl;
            mix[2 * i + 1] += r * gr;
        }
        ++i;
        const uint64_t advanced = uint64_t(frac) + (step & (kUnitStep - 1));
        frame += int64_t(step >> 32) + int64_t(advanced >> 32);
        frac = uint32_t(advanced);
        if (frame >= limit)
            break;
    }
    frame_ = frame;
    frac_ = frac;
    return i;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::AddMark(uint64_t outFrame, bool moving) {
    marks_[markNext_] =
        PositionMark{outFrame, frame_, frac_, moving ? step_ : 0, join_.tag, join_.played};
    markNext_ = (markNext_ + 1) % marks_.size();
    markCount_ = std::min(markCount_ + 1, marks_.size());
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::Mix(float* mix, size_t frames, uint64_t firstOutFrame, bool keepMarks) {
    mixedBlock_ = firstOutFrame + 1;
    // Started by a callback at a frame inside this block: nothing before it.
    size_t done = startOut_ > firstOutFrame
                      ? size_t(std::min<uint64_t>(frames, startOut_ - firstOutFrame))
                      : 0;
    while (done < frames) {
        syncOutFrame_ = firstOutFrame + done;
        if (!Prepare())
            break;
        const int64_t start = frame_;
        const int64_t limit = SegmentLimit();
        const size_t want = SlideBound(frames - done);
        const bool varyingGain = volumeSlide_.active;
        if (keepMarks)
            AddMark(firstOutFrame + done, true);
        size_t made;
        if (Joining()) {
            made = MixJoined(mix + 2 * done, want, limit);
        } else if (step_ == kUnitStep && frac_ == 0) {
            made = size_t(std::min<int64_t>(int64_t(want), limit - frame_));
            if (varyingGain)
                MixCopy<true>(mix + 2 * done, made);
            else
                MixCopy<false>(mix + 2 * done, made);
            frame_ += int64_t(made);
        } else if (varyingGain) {
            made = MixResampled<true>(mix + 2 * done, want, limit);
        } else {
            made = MixResampled<false>(mix + 2 * done, want, limit);
        }
        AdvanceSlide(int64_t(made));
        ArmRange(start + 1, frame_);
        join_.played += made;
        done += made;
    }
    if (keepMarks && done < frames)
        AddMark(firstOutFrame + done, false);
}

// Runs on the caller's thread with the engine lock held; the same reader as the mixer's.
size_t Channel::Read(int16_t* out, size_t frames) {
    const uint32_t channels = sound_.channels;
    size_t done = 0;
    while (done < frames) {
        if (!Prepare())
            break;
        const int64_t start = frame_;
        const size_t n = size_t(std::min<int64_t>(int64_t(frames - done), SegmentLimit() - frame_));
        int16_t* to = out + done * channels;
        if (frame_ < length_)
            std::memcpy(to, samples_ + size_t(frame_) * channels, n * channels * sizeof(int16_t));
        else
            std::memset(to, 0, n * channels * sizeof(int16_t));
        frame_ += int64_t(n);
        ArmRange(start + 1, frame_);
        join_.played += n;
        done += n;
    }
    return done;
}

} // namespace audio::detail
