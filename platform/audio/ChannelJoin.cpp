// The channel's joins: a jump that leaves its material fading out under the new, and the
// stretches where the reader's own material is shaped (a gate, an extension, the fade before
// the sound's end). Where no join shapes anything the plain mixer runs, bit-exact.

#include "platform/audio/Channel.h"

#include <algorithm>
#include <cmath>

namespace audio::detail {
namespace {

int64_t MsToFrames(uint32_t ms, double rate) {
    return std::llround(double(ms) * rate / 1000.0);
}

} // namespace

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::Jump(int64_t frame, const JoinRequest& request) {
    if (frame < 0 || frame > length_)
        return false;
    join_.fadeFrames = 0;
    join_.fadeDone = 0;
    if (request.fadeFrames > 0 && playing_ && !decode_) {
        // Read on from where the reader got to, past the sync within this output frame too. A
        // reader that ran past the sound's end into silence leaves silence; one that stopped at
        // or before it reads on into the start, as the loop it is a pass of does.
        const int64_t reached = frame_ + lead_;
        join_.outgoing = Voice{reached, frac_, step_, join_.tail, loop_ || reached <= length_};
        join_.fadeFrames = request.fadeFrames;
    }
    if (request.rate > 0.0)
        SetRate(request.rate);
    MoveReader(frame);
    join_.tail = Tail{};
    join_.endRamp = 0;
    if (!decode_) {
        join_.tail = MakeTail(sound_, request.tail, frame, request.tailFrame,
                              MsToFrames(request.tailFadeMs, rate_), step_);
        join_.endRamp = MsToFrames(request.fadeMs, rate_);
    }
    join_.tag = request.tag;
    join_.played = 0;
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::JoinPosition(uint32_t& tag, uint64_t& played) const {
    tag = join_.tag;
    played = join_.played;
}

// Mixing thread: no allocation, no I/O, no waiting.
// The fade before the sound's end applies where the reader is to play on past it into silence
// before its next sync. A tail that begins by the sound's end already shapes what is past its
// start: fading the material before it too would leave the tail's first frame a step up.
int64_t Channel::EndRamp() const {
    if (join_.endRamp <= 0 || loop_ || NextSyncAfter(frame_) <= length_)
        return 0;
    if (join_.tail.mode != TailMode::RunOn && join_.tail.start <= length_)
        return 0;
    return join_.endRamp;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Channel::Joining() const {
    if (join_.Fading() || frame_ >= join_.tail.Boundary())
        return true;
    const int64_t ramp = EndRamp();
    return ramp > 0 && frame_ >= length_ - ramp;
}

// Mixing thread: no allocation, no I/O, no waiting.
int64_t Channel::JoinBoundary() const {
    int64_t next = kNeverFrame;
    if (const int64_t b = join_.tail.Boundary(); b > frame_)
        next = b;
    if (const int64_t ramp = EndRamp(); ramp > 0 && length_ - ramp > frame_)
        next = std::min(next, length_ - ramp);
    return next;
}

// Mixing thread: no allocation, no I/O, no waiting.
// One block of joined sound: the reader's own material, shaped, fading in under the material
// the last jump left behind, which fades out.
size_t Channel::MixJoined(float* mix, size_t frames, int64_t limit) {
    float gl, gr;
    GainsAt(0, gl, gr);
    Voice self{frame_, frac_, step_, join_.tail, loop_};
    if (!join_.Fading()) {
        // The reader's own material alone goes straight into the mix.
        const size_t made = RenderVoice(sound_, self, mix, frames, limit, EndRamp(), {}, gl, gr);
        frame_ = self.frame;
        frac_ = self.frac;
        join_.tail = self.tail;
        return made;
    }
    const size_t n =
        std::min({frames, kJoinBlockFrames, size_t(join_.fadeFrames - join_.fadeDone)});
    const Ramp in{double(join_.fadeDone) / double(join_.fadeFrames),
                  1.0 / double(join_.fadeFrames)};
    float* block = joinScratch_.data();
    std::fill(block, block + 2 * n, 0.0f);
    const size_t made = RenderVoice(sound_, self, block, n, limit, EndRamp(), in, gl, gr);
    frame_ = self.frame;
    frac_ = self.frac;
    join_.tail = self.tail;
    RenderVoice(sound_, join_.outgoing, block, made, kNeverFrame, 0, {1.0 - in.from, -in.delta}, gl,
                gr);
    join_.fadeDone += int64_t(made);
    for (size_t i = 0; i < 2 * made; ++i)
        mix[i] += block[i];
    return made;
}

} // namespace audio::detail
