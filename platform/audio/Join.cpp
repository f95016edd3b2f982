#include "platform/audio/Join.h"

#include "platform/audio/Channel.h"
#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace audio::detail {
namespace {

constexpr double kFracScale = 1.0 / 4294967296.0;
// The material an extension swings over: the slice's last tens of milliseconds, and never
// more than half of the slice, so that its own attack stays out.
constexpr double kGrainSeconds = 0.03;
// Turns are made at the peak nearest either end of the grain (within this much), where the
// waveform's slope is nought and swinging back leaves no corner.
constexpr double kTurnSeconds = 0.005;
// Below this the grain is too short to swing over, and the tail gates instead.
constexpr int64_t kMinGrainFrames = 16;
// The decay an extension follows, whatever the material's own: a sustained sound still fades,
// and a sound that stops dead still rings on for a moment.
constexpr double kMinDecayDbPerSecond = 30.0;
constexpr double kMaxDecayDbPerSecond = 1000.0;

// Mixing thread: no allocation, no I/O, no waiting.
void Advance(int64_t& frame, uint32_t& frac, uint64_t step) {
    const uint64_t advanced = uint64_t(frac) + (step & (kUnitStep - 1));
    frame += int64_t(step >> 32) + int64_t(advanced >> 32);
    frac = uint32_t(advanced);
}

// Mixing thread: no allocation, no I/O, no waiting.
float SampleOf(const PcmSound& sound, int64_t length, int64_t frame, uint32_t channel, bool wraps) {
    if (frame < 0 || frame >= length) {
        if (!wraps || length == 0)
            return 0.0f;
        frame %= length;
        if (frame < 0)
            frame += length;
    }
    return float(sound.Samples()[size_t(frame) * sound.channels + channel]);
}

// Mixing thread: no allocation, no I/O, no waiting.
// The sound at a voice's reader: the frame itself at a whole position (so a joined copy stays
// exact), else the same cubic interpolation as the mixer's.
void MaterialAt(const PcmSound& sound, int64_t length, const Voice& v, uint32_t right, float& l,
                float& r) {
    const bool wraps = v.wrapsPastEnd;
    if (v.frac == 0) {
        l = SampleOf(sound, length, v.frame, 0, wraps);
        r = SampleOf(sound, length, v.frame, right, wraps);
        return;
    }
    const CubicWeights w(float(double(v.frac) * kFracScale));
    auto at = [&](int64_t frame, uint32_t channel) {
        return SampleOf(sound, length, frame, channel, wraps);
    };
    l = w.Apply(at(v.frame - 1, 0), at(v.frame, 0), at(v.frame + 1, 0), at(v.frame + 2, 0));
    r = w.Apply(at(v.frame - 1, right), at(v.frame, right), at(v.frame + 1, right),
                at(v.frame + 2, right));
}

// Mixing thread: no allocation, no I/O, no waiting.
// Moves the reader on by up to `frames` output frames without sound, stopping once it reaches
// `limit` exactly as the mixer would; returns the frames passed.
size_t Skip(Voice& v, size_t frames, int64_t limit) {
    if (v.step == kUnitStep && v.frac == 0) {
        const size_t n = limit == kNeverFrame
                             ? frames
                             : size_t(std::min<int64_t>(int64_t(frames), limit - v.frame));
        v.frame += int64_t(n);
        return n;
    }
    size_t n = 0;
    while (n < frames) {
        Advance(v.frame, v.frac, v.step);
        ++n;
        if (v.frame >= limit)
            break;
    }
    return n;
}

// Magnitude of a frame over its channels; 0 outside the sound.
int32_t Magnitude(const PcmSound& sound, int64_t length, int64_t frame) {
    if (frame < 0 || frame >= length)
        return 0;
    const int16_t* p = sound.Samples() + size_t(frame) * sound.channels;
    int32_t sum = 0;
    for (uint32_t c = 0; c < sound.channels; ++c)
        sum += std::abs(int32_t(p[c]));
    return sum;
}

// The peak nearest `from` (a frame whose magnitude is at least its neighbours'), looking
// `direction` (+1 or -1) for at most `window` frames; the loudest of those without one.
int64_t PeakFrom(const PcmSound& sound, int64_t from, int direction, int64_t window) {
    const int64_t length = sound.Frames();
    int64_t loudest = from;
    int32_t loudestLevel = -1;
    int32_t behind = Magnitude(sound, length, from - direction);
    int32_t m = Magnitude(sound, length, from);
    for (int64_t k = 0; k < window; ++k) {
        const int64_t f = from + direction * k;
        const int32_t ahead = Magnitude(sound, length, f + direction);
        if (m >= behind && m >= ahead)
            return f;
        if (m > loudestLevel) {
            loudestLevel = m;
            loudest = f;
        }
        behind = m;
        m = ahead;
    }
    return loudest;
}

// Every so many frames are enough to tell a decay.
constexpr int64_t kLevelStride = 8;

double Rms(const PcmSound& sound, int64_t first, int64_t last) {
    const uint32_t channels = sound.channels;
    double sum = 0.0;
    size_t count = 0;
    for (int64_t f = first; f < last; f += kLevelStride) {
        const int16_t* p = sound.Samples() + size_t(f) * channels;
        for (uint32_t c = 0; c < channels; ++c)
            sum += double(p[c]) * double(p[c]);
        count += channels;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

// Mixing thread: no allocation, no I/O, no waiting.
// The extension's swing for `frames` output frames. Swinging forward the material decays as it
// did, so its gain holds; swinging back it grows as fast again, so the gain falls twice as fast.
void RenderSwing(const PcmSound& sound, Tail& t, float* out, size_t frames, double step, Ramp ramp,
                 float gl, float gr) {
    const uint32_t channels = sound.channels;
    const uint32_t right = channels > 1 ? 1 : 0;
    const int16_t* data = sound.Samples();
    const bool whole = step == 1.0 && t.pos == std::floor(t.pos) && ramp.delta == 0.0;
    if (whole) {
        // The reader moves a whole frame at a time: runs between the turns, sample for sample.
        auto pos = int64_t(t.pos);
        auto gain = float(t.gain);
        const auto back = float(t.backFactor);
        const float l0 = float(ramp.from) * gl;
        const float r0 = float(ramp.from) * gr;
        size_t k = 0;
        while (k < frames) {
            const size_t run =
                std::min<size_t>(frames - k, size_t(t.back ? pos - t.low + 1 : t.high - pos + 1));
            const int16_t* p = data + size_t(pos) * channels;
            if (t.back) {
                for (size_t j = 0; j < run; ++j, p -= channels) {
                    gain *= back;
                    out[2 * (k + j)] += float(p[0]) * gain * l0;
                    out[2 * (k + j) + 1] += float(p[right]) * gain * r0;
                }
                pos -= int64_t(run);
                if (pos < t.low) {
                    pos = 2 * t.low - pos;
                    t.back = false;
                }
            } else {
                for (size_t j = 0; j < run; ++j, p += channels) {
                    out[2 * (k + j)] += float(p[0]) * gain * l0;
                    out[2 * (k + j) + 1] += float(p[right]) * gain * r0;
                }
                pos += int64_t(run);
                if (pos > t.high) {
                    pos = 2 * t.high - pos;
                    t.back = true;
                }
            }
            pos = std::clamp(pos, t.low, t.high);
            k += run;
        }
        t.pos = double(pos);
        t.gain = double(gain);
        return;
    }
    for (size_t k = 0; k < frames; ++k) {
        if (t.back)
            t.gain *= t.backFactor;
        const auto i0 = int64_t(t.pos);
        const float frac = float(t.pos - double(i0));
        const int64_t i1 = std::min(i0 + 1, t.high);
        const int16_t* a = data + size_t(i0) * channels;
        const int16_t* b = data + size_t(i1) * channels;
        const float l = float(a[0]) + frac * float(b[0] - a[0]);
        const float r = float(a[right]) + frac * float(b[right] - a[right]);
        const auto g = float(t.gain * (ramp.from + double(k) * ramp.delta));
        out[2 * k] += l * g * gl;
        out[2 * k + 1] += r * g * gr;
        if (t.back) {
            t.pos -= step;
            if (t.pos < double(t.low)) {
                t.pos = 2.0 * double(t.low) - t.pos;
                t.back = false;
            }
        } else {
            t.pos += step;
            if (t.pos > double(t.high)) {
                t.pos = 2.0 * double(t.high) - t.pos;
                t.back = true;
            }
        }
        t.pos = std::clamp(t.pos, double(t.low), double(t.high));
    }
}

Tail Gate(int64_t from, int64_t end, int64_t gateFrames) {
    Tail t;
    t.mode = TailMode::Gate;
    t.start = end;
    t.ramp = std::clamp<int64_t>(gateFrames, 1, end - from);
    return t;
}

} // namespace

Tail MakeTail(const PcmSound& sound, TailMode mode, int64_t from, int64_t end, int64_t gateFrames,
              uint64_t step) {
    if (mode == TailMode::RunOn || from < 0 || end <= from || end > sound.Frames() ||
        sound.channels == 0)
        return Tail{};
    if (mode == TailMode::Gate)
        return Gate(from, end, gateFrames);

    const double rate = double(sound.rate);
    const int64_t grain = std::min<int64_t>(std::llround(kGrainSeconds * rate), (end - from) / 2);
    if (grain < kMinGrainFrames)
        return Gate(from, end, gateFrames);
    const int64_t window =
        std::max<int64_t>(1, std::min<int64_t>(std::llround(kTurnSeconds * rate), grain / 4));
    Tail t;
    t.mode = TailMode::Extend;
    t.high = PeakFrom(sound, end - 1, -1, window);
    t.low = PeakFrom(sound, end - grain, +1, window);
    if (t.high - t.low < 2)
        return Gate(from, end, gateFrames);

    // The decay over the grain's two halves, per source frame, held to the bounds.
    const int64_t half = grain / 2;
    const double early = Rms(sound, end - grain, end - half);
    const double late = Rms(sound, end - half, end);
    const double slowest = std::pow(10.0, -kMinDecayDbPerSecond / 20.0 / rate);
    const double fastest = std::pow(10.0, -kMaxDecayDbPerSecond / 20.0 / rate);
    double perFrame = slowest;
    if (early > 0.0)
        perFrame = std::pow(late / early, 1.0 / double(grain - half));
    perFrame = std::clamp(perFrame, fastest, slowest);
    t.backFactor = std::pow(perFrame, 2.0 * double(step) * kFracScale);
    t.start = t.high + 1;
    return t;
}

size_t RenderVoice(const PcmSound& sound, Voice& v, float* out, size_t frames, int64_t limit,
                   int64_t endRamp, Ramp ramp, float left, float right) {
    const int64_t length = sound.Frames();
    const uint32_t rightChannel = sound.channels > 1 ? 1 : 0;
    size_t i = 0;
    while (i < frames) {
        if (v.frame >= v.tail.start) {
            Tail& t = v.tail;
            if (!t.begun && t.mode == TailMode::Extend) {
                // The swing starts as the mirror of the reader about the last peak.
                const double at = double(v.frame) + double(v.frac) * kFracScale;
                t.pos = std::clamp(2.0 * double(t.high) - at, double(t.low), double(t.high));
                t.back = true;
                t.gain = 1.0;
            }
            t.begun = true;
            const size_t n = Skip(v, frames - i, limit);
            if (t.mode == TailMode::Extend)
                RenderSwing(sound, t, out + 2 * i, n, double(v.step) * kFracScale,
                            {ramp.from + double(i) * ramp.delta, ramp.delta}, left, right);
            return i + n;
        }
        if (v.frac == 0 && v.step == kUnitStep && v.frame >= 0) {
            // Whole frames of plain material up to the next thing that shapes them: copied
            // under the ramp alone.
            int64_t stop = std::min({limit, v.tail.Boundary(), length});
            if (endRamp > 0)
                stop = std::min(stop, length - endRamp);
            if (stop > v.frame) {
                const size_t run = std::min(frames - i, size_t(stop - v.frame));
                const int16_t* p = sound.Samples() + size_t(v.frame) * sound.channels;
                for (size_t j = 0; j < run; ++j, p += sound.channels) {
                    const auto g = float(ramp.from + double(i + j) * ramp.delta);
                    out[2 * (i + j)] += float(p[0]) * g * left;
                    out[2 * (i + j) + 1] += float(p[rightChannel]) * g * right;
                }
                i += run;
                v.frame += int64_t(run);
                if (v.frame >= limit)
                    break;
                continue;
            }
        }
        float l, r;
        MaterialAt(sound, length, v, rightChannel, l, r);
        double g = ramp.from + double(i) * ramp.delta;
        const double at = double(v.frame) + double(v.frac) * kFracScale;
        if (v.tail.mode == TailMode::Gate && at >= double(v.tail.Boundary()))
            g *= std::clamp((double(v.tail.start) - at) / double(v.tail.ramp), 0.0, 1.0);
        if (endRamp > 0 && at >= double(length - endRamp))
            g *= std::clamp((double(length) - at) / double(endRamp), 0.0, 1.0);
        out[2 * i] += l * float(g) * left;
        out[2 * i + 1] += r * float(g) * right;
        ++i;
        Advance(v.frame, v.frac, v.step);
        if (v.frame >= limit)
            break;
    }
    return i;
}

} // namespace audio::detail
