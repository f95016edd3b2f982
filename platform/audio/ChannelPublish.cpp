// What the host reads of a channel while a real-time mixer owns it: the mixer copies it out
// once a block, the host reads the copy back whole, and neither ever waits for the other.
#include "platform/audio/Channel.h"

#include <algorithm>

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::Publish() {
    const bool wasPlaying = publishedPlaying_.load(std::memory_order_relaxed);
    if (!touched_ && !playing_ && !wasPlaying)
        return;
    touched_ = false;
    const uint64_t seq = publishedSeq_.load(std::memory_order_relaxed);
    publishedSeq_.store(seq + 1, std::memory_order_relaxed);
    // Each value goes out with release and comes in with acquire, so a reader that sees any new
    // value also sees the odd count stored before it when it looks again (no fence, which the
    // thread sanitizer cannot follow; on x86 these are plain moves).
    publishedPlaying_.store(playing_, std::memory_order_release);
    publishedFrame_.store(ReaderFrame(), std::memory_order_release);
    publishedJoinTag_.store(join_.tag, std::memory_order_release);
    publishedJoinPlayed_.store(join_.played, std::memory_order_release);
    publishedMarkCount_.store(markCount_, std::memory_order_release);
    for (size_t i = 0; i < markCount_; ++i) {
        const PositionMark& m = marks_[i];
        PublishedMark& p = publishedMarks_[i];
        p.outFrame.store(m.outFrame, std::memory_order_release);
        p.frame.store(m.frame, std::memory_order_release);
        p.fracAndTag.store(uint64_t(m.frac) << 32 | m.joinTag, std::memory_order_release);
        p.step.store(m.step, std::memory_order_release);
        p.joinPlayed.store(m.joinPlayed, std::memory_order_release);
    }
    publishedSyncCount_.store(syncCount_, std::memory_order_release);
    for (size_t i = 0; i < syncCount_; ++i)
        publishedSyncs_[i].store(syncs_[i].handle, std::memory_order_release);
    publishedSeq_.store(seq + 2, std::memory_order_release);
}

void Channel::ReadPublished(ChannelSnapshot& out) const {
    for (;;) {
        const uint64_t before = publishedSeq_.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue; // the mixer is writing it: a few hundred stores at most
        out.playing = publishedPlaying_.load(std::memory_order_acquire);
        out.frame = publishedFrame_.load(std::memory_order_acquire);
        out.joinTag = publishedJoinTag_.load(std::memory_order_acquire);
        out.joinPlayed = publishedJoinPlayed_.load(std::memory_order_acquire);
        out.markCount =
            std::min(publishedMarkCount_.load(std::memory_order_acquire), kPositionMarks);
        for (size_t i = 0; i < out.markCount; ++i) {
            const PublishedMark& p = publishedMarks_[i];
            PositionMark& m = out.marks[i];
            m.outFrame = p.outFrame.load(std::memory_order_acquire);
            m.frame = p.frame.load(std::memory_order_acquire);
            const uint64_t fracAndTag = p.fracAndTag.load(std::memory_order_acquire);
            m.frac = uint32_t(fracAndTag >> 32);
            m.joinTag = uint32_t(fracAndTag);
            m.step = p.step.load(std::memory_order_acquire);
            m.joinPlayed = p.joinPlayed.load(std::memory_order_acquire);
        }
        out.syncCount =
            std::min(publishedSyncCount_.load(std::memory_order_acquire), kMaxSyncsPerChannel);
        for (size_t i = 0; i < out.syncCount; ++i)
            out.syncs[i] = publishedSyncs_[i].load(std::memory_order_acquire);
        if (publishedSeq_.load(std::memory_order_relaxed) == before)
            return;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
void Channel::Capture(ChannelSnapshot& out) const {
    out.playing = playing_;
    out.frame = ReaderFrame();
    out.joinTag = join_.tag;
    out.joinPlayed = join_.played;
    out.markCount = markCount_;
    std::copy(marks_.begin(), marks_.begin() + long(markCount_), out.marks.begin());
    out.syncCount = syncCount_;
    for (size_t i = 0; i < syncCount_; ++i)
        out.syncs[i] = syncs_[i].handle;
}

int64_t FrameAtOutput(const ChannelSnapshot& s, int64_t length, uint64_t outFrame) {
    if (!s.playing || s.markCount == 0)
        return s.frame;
    const PositionMark* best = nullptr;
    const PositionMark* oldest = nullptr;
    for (size_t i = 0; i < s.markCount; ++i) {
        const PositionMark& m = s.marks[i];
        if (!oldest || m.outFrame < oldest->outFrame)
            oldest = &m;
        if (m.outFrame <= outFrame && (!best || m.outFrame >= best->outFrame))
            best = &m;
    }
    if (!best)
        return std::clamp<int64_t>(oldest->frame, 0, length);
    const uint64_t travelled = uint64_t(best->frac) + (outFrame - best->outFrame) * best->step;
    return std::clamp<int64_t>(best->frame + int64_t(travelled >> 32), 0, length);
}

void JoinPositionAtOutput(const ChannelSnapshot& s, uint64_t outFrame, uint32_t& tag,
                          uint64_t& played) {
    tag = s.joinTag;
    played = s.joinPlayed;
    if (!s.playing || s.markCount == 0)
        return;
    const PositionMark* best = nullptr;
    for (size_t i = 0; i < s.markCount; ++i) {
        const PositionMark& m = s.marks[i];
        if (m.outFrame <= outFrame && (!best || m.outFrame >= best->outFrame))
            best = &m;
    }
    if (!best)
        return;
    tag = best->joinTag;
    played = best->joinPlayed + (best->step != 0 ? outFrame - best->outFrame : 0);
}

} // namespace audio::detail
