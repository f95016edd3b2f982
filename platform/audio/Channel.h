#pragma once

#include "platform/audio/Join.h"
#include "platform/audio/PcmSound.h"
#include "platform/audio/bass.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace audio::detail {

constexpr size_t kMaxSyncsPerChannel = 128;
// A callback that keeps setting a sync at the reader's position is fired this many times
// before the reader mixes on.
constexpr int kMaxFiringsWithoutFrame = 64;
constexpr size_t kPositionMarks = 64;
// The distinct places a reader jumped to lately that a channel remembers: a sequencer's section
// loop or slice order jumps back to the same few slice starts again and again.
constexpr size_t kJumpTargets = 8;
// The reader's step per output frame is fixed point with 32 fraction bits, so that a channel
// at the output rate steps by exactly one frame and is copied bit-exact.
constexpr uint64_t kUnitStep = uint64_t(1) << 32;

struct Sync {
    HSYNC handle = 0;
    int64_t frame = 0;
    SYNCPROC* proc = nullptr;
    DWORD user = 0;
    bool armed = false; // reached and not yet fired
};

// A linear change over a number of output frames.
struct Slide {
    bool active = false;
    double from = 0.0;
    double to = 0.0;
    int64_t total = 0;
    int64_t done = 0;

    double ValueAt(int64_t k) const { return from + (to - from) * double(k) / double(total); }
    double Current() const { return ValueAt(done); }
};

// Where the reader was at an output frame: the heard position of a real device is read from
// these, so that it stays right across jumps.
struct PositionMark {
    uint64_t outFrame = 0;
    int64_t frame = 0;
    uint32_t frac = 0;
    uint64_t step = 0;
    uint32_t joinTag = 0;
    uint64_t joinPlayed = 0;
};

// What the host reads of a channel the real-time mixer owns: copied out of the channel by the
// mixer once a block (Publish) and read back whole by the host (ReadPublished).
struct ChannelSnapshot {
    bool playing = false;
    int64_t frame = 0; // the reader's, at the length while it plays the silence past the end
    uint32_t joinTag = 0;
    uint64_t joinPlayed = 0;
    size_t markCount = 0;
    std::array<PositionMark, kPositionMarks> marks{};
    size_t syncCount = 0;
    std::array<HSYNC, kMaxSyncsPerChannel> syncs{};
};

// The reader's frame at an output frame already mixed, and the last jump's tag and the output
// frames played since then, from the marks of `s`.
int64_t FrameAtOutput(const ChannelSnapshot& s, int64_t length, uint64_t outFrame);
void JoinPositionAtOutput(const ChannelSnapshot& s, uint64_t outFrame, uint32_t& tag,
                          uint64_t& played);

// One stream: its decoded sound, the reader (position, syncs, loop wrap), the resampler and
// the volume and pan stage. With the offline and capture devices every member function runs
// with the engine lock held; with a real-time device the mixer owns a playing stream's state
// and the host reads what the mixer publishes (ReadPublished). Those that the mixer or a sync
// callback's API calls reach are marked "Mixing thread" where they are defined.
class Channel {
public:
    Channel(HSTREAM handle, PcmSound&& sound, DWORD flags, uint32_t outputRate);

    HSTREAM Handle() const { return handle_; }
    void SetHandle(HSTREAM handle) { handle_ = handle; }
    bool IsDecode() const { return decode_; }
    bool IsFreed() const { return freed_.load(std::memory_order_acquire); }
    // True for the one call that frees the channel: the host's or a callback's, never both.
    bool MarkFreed() { return !freed_.exchange(true, std::memory_order_acq_rel); }
    int64_t Length() const { return length_; }
    uint32_t FrameBytes() const { return 2 * sound_.channels; }
    uint32_t SourceRate() const { return sound_.rate; }
    BASS_CHANNELINFO Info() const;
    const PcmSound& Sound() const { return sound_; }

    bool IsPlaying() const { return playing_; }
    void Play(bool restart);
    // Play, from a sync callback whose sync fell at output frame `outFrame`: the channel is
    // silent in the block before that frame and starts at it, so that one channel can start
    // another at a frame exact to the sample.
    void PlayFromOutputFrame(bool restart, uint64_t outFrame);
    // The output frame of the sync being fired now (set by Mix before it fires any).
    static uint64_t SyncOutputFrame() { return syncOutFrame_; }
    // Whether Mix has run for the block that begins at output frame `firstOutFrame`.
    bool MixedBlock(uint64_t firstOutFrame) const { return mixedBlock_ == firstOutFrame + 1; }
    void Pause() { playing_ = false; }
    bool HasDataLeft() const;
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loops() const { return loop_; }
    // The reader's frame, the length while it plays the silence past the end.
    int64_t ReaderFrame() const;
    // False (and nothing changes) beyond the end. Ends any join's fade and tail.
    bool SetReaderFrame(int64_t frame);
    // Mixing thread too: no allocation, no I/O, no waiting.
    // A move that joins as `request` says; false (and nothing changes) beyond the end.
    bool Jump(int64_t frame, const JoinRequest& request);
    // The last jump's tag and the output frames played since.
    void JoinPosition(uint32_t& tag, uint64_t& played) const;

    void SetRate(double hz);
    void SetVolume(double volume); // 0..1
    void SetPan(double pan);       // -1..1
    // The volume alone slides: nothing asks for sliding rates or pans.
    void SlideVolume(double volume, int64_t frames, bool stopAtEnd);
    double Volume() const { return volumeSlide_.active ? volumeSlide_.Current() : volume_; }

    bool HasRoomForSync() const { return syncCount_ < syncs_.size(); }
    // False when the channel holds as many syncs as it can.
    bool AddSync(HSYNC handle, int64_t frame, SYNCPROC* proc, DWORD user);
    bool RemoveSync(HSYNC handle);

    // Mixing thread: no allocation, no I/O, no waiting.
    // Adds `frames` stereo frames of this channel to mix (interleaved floats). firstOutFrame
    // numbers the first of them among everything the device has mixed; marks are kept only
    // for a device whose heard position lags the reader.
    void Mix(float* mix, size_t frames, uint64_t firstOutFrame, bool keepMarks);
    // Decoding channels: copies up to `frames` frames in the channel's own format.
    size_t Read(int16_t* out, size_t frames);
    // Mixing thread: no allocation, no I/O, no waiting. Copies what the host reads into the
    // published copy, when anything of it may have changed since the last copy.
    void Publish();
    // Host thread: the published copy, whole (it retries while the mixer writes it).
    void ReadPublished(ChannelSnapshot& out) const;
    // The same, straight from the channel, where the caller may read it (under the lock with a
    // mixer that takes it, or on the mixing thread).
    void Capture(ChannelSnapshot& out) const;
    // Mixing thread: the state changed outside Mix (a host command or a callback's call).
    void Touch() { touched_ = true; }
    // Host thread: the reader's frame as last published (for the release of played pages).
    int64_t PublishedFrame() const { return publishedFrame_.load(std::memory_order_relaxed); }
    // Any thread: the `i`th of the distinct frames the reader was moved to lately (a jump or a
    // new position), or -1; where it may well be moved again (for the bringing in of pages).
    int64_t JumpTarget(size_t i) const { return jumpTargets_[i].load(std::memory_order_relaxed); }
    // The last host command applied to this channel, by the sequence number it was posted with.
    std::atomic<uint64_t> applied{0};

    // What the host has asked of a channel the real-time mixer owns that the mixer may not
    // have applied yet, so that the host reads back what it set: each part counts while its
    // sequence number is above `applied`. Host thread, under the engine lock.
    struct PendingSync {
        HSYNC handle = 0;
        uint64_t seq = 0;
    };
    struct HostView {
        uint64_t playSeq = 0;
        bool playing = false;
        uint64_t moveSeq = 0;
        int64_t frame = 0;
        uint64_t jumpSeq = 0;
        uint32_t tag = 0;
        std::array<PendingSync, kMaxSyncsPerChannel> added{};
        size_t addedCount = 0;
        std::array<PendingSync, kMaxSyncsPerChannel> removed{};
        size_t removedCount = 0;
    };
    HostView host;

private:
    bool Prepare(); // fires due syncs, wraps or ends; true when a frame can be produced
    bool MoveReader(int64_t frame);
    void NoteJumpTarget(int64_t frame);
    // Joins (Join.h): whether the reader's next frames need them, where they next start, the
    // frames of the fade before the sound's end that apply now, and the joined mix.
    bool Joining() const;
    int64_t JoinBoundary() const;
    int64_t EndRamp() const;
    size_t MixJoined(float* mix, size_t frames, int64_t limit);
    void FireDue(int& firings);
    void ArmRange(int64_t first, int64_t last);
    void DisarmAll();
    int64_t NextSyncAfter(int64_t frame) const;
    int64_t SegmentLimit() const;
    size_t SlideBound(size_t frames) const;
    void AdvanceSlide(int64_t frames);
    uint64_t StepFor(double hz) const;
    int16_t SampleAt(int64_t frame, uint32_t channel) const;
    void AddMark(uint64_t outFrame, bool moving);
    template <bool kVaryingGain> void MixCopy(float* mix, size_t frames);
    template <bool kVaryingGain> size_t MixResampled(float* mix, size_t frames, int64_t limit);
    void GainsAt(int64_t k, float& left, float& right) const;

    HSTREAM handle_;
    PcmSound sound_;
    const int16_t* samples_; // the sound's, read in place
    int64_t length_;
    uint32_t outputRate_;
    bool decode_;
    std::atomic<bool> loop_; // the host may set it while the mixer reads it
    bool playing_ = false;
    bool ended_ = false;
    std::atomic<bool> freed_{false};
    bool touched_ = true;     // publish at the first block
    uint64_t startOut_ = 0;   // no frame of an earlier output frame is mixed
    uint64_t mixedBlock_ = 0; // 1 + the first output frame of the block last mixed, 0 = none
    // Written and read only on the mixing thread (the offline devices' mixer holds the engine
    // lock), by the mixer and the callbacks it runs.
    static uint64_t syncOutFrame_;

    // Reader: a frame and a fraction of one. lead_ is non-zero only while a sync fires that
    // the reader passed by that many frames within one output frame (rates above the output's).
    int64_t frame_ = 0;
    uint32_t frac_ = 0;
    int64_t lead_ = 0;

    double rate_;
    uint64_t step_;
    double volume_ = 1.0;
    double pan_ = 0.0;
    Slide volumeSlide_;
    bool stopAtSlideEnd_ = false;

    // What every block reads lies together above; the arrays, of which a block touches a few
    // entries, come last, so that a block finds the channel in a few cache lines.
    size_t syncCount_ = 0;
    size_t markCount_ = 0;
    size_t markNext_ = 0;
    Join join_;

    std::array<Sync, kMaxSyncsPerChannel> syncs_{};
    std::array<PositionMark, kPositionMarks> marks_{};
    std::array<float, 2 * kJoinBlockFrames> joinScratch_{};
    // Written by whoever moves the reader, read by the page thread.
    std::array<std::atomic<int64_t>, kJumpTargets> jumpTargets_;
    size_t jumpTargetNext_ = 0; // the oldest entry, replaced next

    // The published copy: a sequence count, odd while the mixer writes, and the fields as
    // atomics so that a read racing a write is only retried, never torn.
    struct PublishedMark {
        std::atomic<uint64_t> outFrame{0};
        std::atomic<int64_t> frame{0};
        std::atomic<uint64_t> fracAndTag{0};
        std::atomic<uint64_t> step{0};
        std::atomic<uint64_t> joinPlayed{0};
    };
    std::atomic<uint64_t> publishedSeq_{0};
    std::atomic<bool> publishedPlaying_{false};
    std::atomic<int64_t> publishedFrame_{0};
    std::atomic<uint32_t> publishedJoinTag_{0};
    std::atomic<uint64_t> publishedJoinPlayed_{0};
    std::atomic<size_t> publishedMarkCount_{0};
    std::array<PublishedMark, kPositionMarks> publishedMarks_{};
    std::atomic<size_t> publishedSyncCount_{0};
    std::array<std::atomic<HSYNC>, kMaxSyncsPerChannel> publishedSyncs_{};
};

} // namespace audio::detail
