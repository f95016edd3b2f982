// The engine's channel API: streams created from files and freed, their positions, syncs,
// attributes and decoded data.
#include "platform/audio/Engine.h"
#include "platform/audio/LastError.h"
#include "platform/audio/SoundCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace audio::detail {
namespace {

constexpr int kMinChannelRate = 100;
constexpr int kMaxChannelRate = 1000000;
constexpr int kKeepRate = -1;
constexpr int kKeepVolume = -1;
constexpr int kSlideToStop = -2;
constexpr int kKeepPan = -101;
constexpr int kPanRange = 100;
constexpr float kMaxSeconds = 1.0e9f;
constexpr size_t kReapBatch = 32;
// Seconds of a mapped sound brought in as its stream is created.
constexpr double kFirstSeconds = 4.0;
constexpr QWORD kBadQword = QWORD(-1);
constexpr DWORD kBadDword = DWORD(-1);

// Mixing thread: no allocation, no I/O, no waiting.
// What BASS_ChannelSetAttributes and BASS_ChannelSlideAttributes accept: a rate in range (0 is
// the file's own) and a pan in range, each or its "keep" value; a volume up to the full one, or
// "keep", or for a slide "to silence, then stop". A slide changes the volume only.
int CheckAttributes(int freq, int volume, int pan, DWORD maxVolume, bool slide) {
    if (slide && (freq != kKeepRate || pan != kKeepPan))
        return BASS_ERROR_NOTAVAIL;
    const bool rateOk =
        freq == kKeepRate || freq == 0 || (freq >= kMinChannelRate && freq <= kMaxChannelRate);
    const bool volumeOk = volume == kKeepVolume || (slide && volume == kSlideToStop) ||
                          (volume >= 0 && DWORD(volume) <= maxVolume);
    const bool panOk = pan == kKeepPan || (pan >= -kPanRange && pan <= kPanRange);
    return rateOk && volumeOk && panOk ? BASS_OK : BASS_ERROR_ILLPARAM;
}

} // namespace

// Mixing thread: no allocation, no I/O, no waiting. There a real-time mixer finds the channels
// it owns, and notes that a callback's call may change what it publishes.
Channel* Engine::Find(DWORD handle) const {
    const bool mixer = realtime_ && OnMixer();
    const std::vector<Channel*>& channels = mixer ? live_ : channels_;
    auto it = std::lower_bound(channels.begin(), channels.end(), handle,
                               [](const Channel* c, DWORD h) { return c->Handle() < h; });
    if (it == channels.end() || (*it)->Handle() != handle || (*it)->IsFreed())
        return nullptr;
    if (mixer)
        (*it)->Touch();
    return *it;
}

void Engine::ReapFreed() {
    if (InsideCallback())
        return;
    for (;;) {
        std::array<Channel*, kReapBatch> batch{};
        size_t n = 0;
        {
            Lock lock(*this);
            TakeRetired();
            while (n < batch.size() && !freed_.empty()) {
                batch[n++] = freed_.back();
                freed_.pop_back();
            }
        }
        if (n == 0)
            return;
        for (size_t i = 0; i < n; ++i)
            delete batch[i];
    }
}

HSTREAM Engine::StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                 DWORD flags) {
    // Decoding is file I/O: never on the mixing thread, never under the lock.
    if (InsideCallback())
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    ReapFreed();
    uint64_t generation;
    uint32_t outputRate;
    bool realtime;
    {
        Lock lock(*this);
        if (device_ == Device::None)
            return Fail(BASS_ERROR_INIT, HSTREAM(0));
        generation = generation_;
        outputRate = outputRate_;
        realtime = realtime_;
    }
    if (mem || offset != 0 || length != 0)
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    if (file == nullptr)
        return Fail(BASS_ERROR_FILEOPEN, HSTREAM(0));
    std::unique_ptr<Channel> channel;
    try {
        PcmSound sound;
        if (int error = SoundCache::Instance().Open(static_cast<const char*>(file), sound);
            error != BASS_OK)
            return Fail(error, HSTREAM(0));
        channel = std::make_unique<Channel>(0, std::move(sound), flags, outputRate);
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, HSTREAM(0));
    }
    // What a real-time mixer plays first is in memory before it can ask for it.
    if (const PcmSound& sound = channel->Sound(); realtime && sound.storage)
        sound.storage->BringIn(0, size_t(kFirstSeconds * double(sound.rate)) * sound.channels);
    Lock lock(*this);
    if (device_ == Device::None || generation != generation_)
        return Fail(BASS_ERROR_INIT, HSTREAM(0));
    if (channels_.size() + freed_.size() + returned_.size() >= kMaxChannels)
        return Fail(BASS_ERROR_MEM, HSTREAM(0));
    const HSTREAM handle = nextHandle_++;
    channel->SetHandle(handle);
    Channel* c = channel.release();
    channels_.push_back(c);
    if (Posted(c))
        Post({.op = EngineCommand::Op::Add, .channel = c});
    return Ok(handle);
}

// Mixing thread: no allocation, no I/O, no waiting. There the channel is only marked: it is
// deleted by a later call off the mixing thread.
BOOL Engine::StreamFree(HSTREAM handle) {
    {
        Lock lock(*this);
        Channel* c = Find(handle);
        if (!c || !c->MarkFreed())
            return Fail(BASS_ERROR_HANDLE, FALSE);
        if (realtime_) {
            if (OnMixer()) {
                // The walk drops it from the mix; the host deletes it once handed back.
                retiring_.push_back(c);
                return Ok(TRUE);
            }
            std::erase(channels_, c);
            if (c->IsDecode()) {
                freed_.push_back(c); // never mixed: deleted below
            } else {
                // The mixer lets go of it before its next callback and hands it back.
                Post({.op = EngineCommand::Op::Free, .channel = c});
                WaitForBlockEnd();
                return Ok(TRUE);
            }
        } else {
            freed_.push_back(c);
            // While the mixer walks the list, it drops freed channels itself when done.
            if (!mixing_)
                std::erase(channels_, c);
        }
    }
    ReapFreed();
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::MusicFree(HMUSIC) {
    // There are no music objects; a stream handle passed here is left alone.
    return Fail(BASS_ERROR_HANDLE, FALSE);
}

// Mixing thread: no allocation, no I/O, no waiting.
QWORD Engine::StreamGetLength(HSTREAM handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    return Ok(QWORD(c->Length()) * c->FrameBytes());
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    *info = c->Info();
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
float Engine::ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, -1.0f);
    return Ok(float(double(pos) / (double(c->FrameBytes()) * double(c->SourceRate()))));
}

// Mixing thread: no allocation, no I/O, no waiting.
QWORD Engine::ChannelSeconds2Bytes(DWORD handle, float seconds) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    if (!(seconds >= 0.0f && seconds <= kMaxSeconds))
        return Fail(BASS_ERROR_ILLPARAM, kBadQword);
    const long long frames = std::llround(double(seconds) * double(c->SourceRate()));
    return Ok(QWORD(frames) * c->FrameBytes());
}

// Mixing thread: no allocation, no I/O, no waiting.
QWORD Engine::ChannelGetPosition(DWORD handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    if (Posted(c)) {
        ChannelSnapshot snapshot;
        bool moved, jumped, playingSet;
        ReadHostView(*c, snapshot, moved, jumped, playingSet);
        const int64_t frame =
            moved ? snapshot.frame : FrameAtOutput(snapshot, c->Length(), HeardOutputFrame());
        return Ok(QWORD(frame) * c->FrameBytes());
    }
    int64_t frame = c->ReaderFrame();
    // Inside a callback (the mixer is running) the reader's own position is the one asked for:
    // the callback acts on the mix, not on what is heard.
    if (device_ == Device::Default && !c->IsDecode() && !mixing_) {
        ChannelSnapshot snapshot;
        c->Capture(snapshot);
        frame = FrameAtOutput(snapshot, c->Length(), HeardOutputFrame());
    }
    return Ok(QWORD(frame) * c->FrameBytes());
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelSetPosition(DWORD handle, QWORD pos) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    const QWORD frame = pos / c->FrameBytes();
    if (frame > QWORD(c->Length()))
        return Fail(BASS_ERROR_POSITION, FALSE);
    if (Posted(c)) {
        c->host.moveSeq =
            Post({.op = EngineCommand::Op::SetPosition, .channel = c, .frame = int64_t(frame)});
        c->host.frame = int64_t(frame);
        return Ok(TRUE);
    }
    if (!c->SetReaderFrame(int64_t(frame)))
        return Fail(BASS_ERROR_POSITION, FALSE);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
HSYNC Engine::ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, DWORD user) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, HSYNC(0));
    if ((type & ~DWORD(BASS_SYNC_MIXTIME)) != BASS_SYNC_POS || proc == nullptr ||
        param / c->FrameBytes() > QWORD(INT64_MAX / 2))
        return Fail(BASS_ERROR_ILLPARAM, HSYNC(0));
    const auto frame = int64_t(param / c->FrameBytes());
    if (Posted(c)) {
        size_t count = 0;
        HostHasSync(*c, 0, count);
        Channel::HostView& host = c->host;
        if (count >= kMaxSyncsPerChannel)
            return Fail(BASS_ERROR_MEM, HSYNC(0));
        const HSYNC sync = nextHandle_++;
        const uint64_t seq = Post({.op = EngineCommand::Op::AddSync,
                                   .channel = c,
                                   .frame = frame,
                                   .sync = sync,
                                   .proc = proc,
                                   .user = user});
        host.added[host.addedCount++] = {sync, seq};
        return Ok(sync);
    }
    if (!c->HasRoomForSync())
        return Fail(BASS_ERROR_MEM, HSYNC(0));
    const HSYNC sync = nextHandle_++;
    c->AddSync(sync, frame, proc, user);
    return Ok(sync);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelRemoveSync(DWORD handle, HSYNC sync) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (c && Posted(c)) {
        // What callbacks did to the syncs is published when their block ends.
        WaitForBlockEnd();
        size_t count = 0;
        if (sync == 0 || !HostHasSync(*c, sync, count))
            return Fail(BASS_ERROR_HANDLE, FALSE);
        Channel::HostView& host = c->host;
        const uint64_t seq =
            Post({.op = EngineCommand::Op::RemoveSync, .channel = c, .sync = sync});
        if (host.removedCount < host.removed.size())
            host.removed[host.removedCount++] = {sync, seq};
        // The mixer removes it before it runs any callback again.
        WaitForBlockEnd();
        return Ok(TRUE);
    }
    if (!c || !c->RemoveSync(sync))
        return Fail(BASS_ERROR_HANDLE, FALSE);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
DWORD Engine::ChannelIsActive(DWORD handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, DWORD(BASS_ACTIVE_STOPPED));
    bool active;
    if (Posted(c)) {
        ChannelSnapshot snapshot;
        bool moved, jumped, playingSet;
        ReadHostView(*c, snapshot, moved, jumped, playingSet);
        active = playingSet ? c->host.playing : snapshot.playing;
    } else {
        active = c->IsDecode() ? c->HasDataLeft() : c->IsPlaying();
    }
    return Ok(DWORD(active ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED));
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelPlay(DWORD handle, BOOL restart) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (c->IsDecode())
        return Fail(BASS_ERROR_DECODE, FALSE);
    if (Posted(c)) {
        // A device asleep that cannot be opened again would play nothing: said, not pretended.
        if (deviceAsleep_.load(std::memory_order_relaxed)) {
            WakeDevice();
            if (deviceAsleep_.load(std::memory_order_relaxed))
                return Fail(BASS_ERROR_DRIVER, FALSE);
        }
        const uint64_t seq =
            Post({.op = EngineCommand::Op::Play, .channel = c, .flag = restart != FALSE});
        c->host.playSeq = seq;
        c->host.playing = true;
        if (restart) {
            c->host.moveSeq = seq;
            c->host.frame = 0;
        }
        return Ok(TRUE);
    }
    // From a callback of the mixer (a real-time one's own thread, or the offline mixer under
    // the lock); a host's call on a decoding stream never reads the mixer's flag.
    if (mixing_ && (!realtime_ || OnMixer())) {
        c->PlayFromOutputFrame(restart != FALSE, Channel::SyncOutputFrame());
        startedWhileMixing_ = true;
    } else
        c->Play(restart != FALSE);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelPause(DWORD handle) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (c->IsDecode())
        return Fail(BASS_ERROR_DECODE, FALSE);
    if (Posted(c)) {
        ChannelSnapshot snapshot;
        bool moved, jumped, playingSet;
        ReadHostView(*c, snapshot, moved, jumped, playingSet);
        if (!(playingSet ? c->host.playing : snapshot.playing))
            return Fail(BASS_ERROR_NOPLAY, FALSE);
        const uint64_t seq = Post({.op = EngineCommand::Op::Pause, .channel = c});
        c->host.playSeq = seq;
        c->host.playing = false;
        // Where it stopped is known once the mixer has stopped it: the host reads it back.
        WaitApplied(*c, seq);
        return Ok(TRUE);
    }
    if (!c->IsPlaying())
        return Fail(BASS_ERROR_NOPLAY, FALSE);
    c->Pause();
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    const DWORD maxVolume = maxVolume_.load();
    if (int error = CheckAttributes(freq, volume, pan, maxVolume, false); error != BASS_OK)
        return Fail(error, FALSE);
    const double rate = freq == 0 ? double(c->SourceRate()) : double(freq);
    const double level = double(volume) / double(maxVolume);
    const double balance = double(pan) / kPanRange;
    if (Posted(c)) {
        using Op = EngineCommand::Op;
        if (freq != kKeepRate)
            Post({.op = Op::SetRate, .channel = c, .value = rate});
        if (volume != kKeepVolume)
            Post({.op = Op::SetVolume, .channel = c, .value = level});
        if (pan != kKeepPan)
            Post({.op = Op::SetPan, .channel = c, .value = balance});
        return Ok(TRUE);
    }
    if (freq != kKeepRate)
        c->SetRate(rate);
    if (volume != kKeepVolume)
        c->SetVolume(level);
    if (pan != kKeepPan)
        c->SetPan(balance);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    const DWORD maxVolume = maxVolume_.load();
    if (int error = CheckAttributes(freq, volume, pan, maxVolume, true); error != BASS_OK)
        return Fail(error, FALSE);
    // Counted in output frames, so the slide ends on the same frame however the mix is cut.
    const int64_t frames = std::llround(double(time) * double(outputRate_) / 1000.0);
    if (volume == kKeepVolume)
        return Ok(TRUE);
    const bool toStop = volume == kSlideToStop;
    const double level = toStop ? 0.0 : double(volume) / double(maxVolume);
    if (Posted(c)) {
        Post({.op = EngineCommand::Op::SlideVolume,
              .channel = c,
              .frame = frames,
              .value = level,
              .flag = toStop});
        return Ok(TRUE);
    }
    c->SlideVolume(level, frames, toStop);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelSetFlags(DWORD handle, DWORD flags) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    c->SetLoop((flags & BASS_SAMPLE_LOOP) != 0);
    return Ok(TRUE);
}

DWORD Engine::ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    // A callback of a decoding stream runs inside this very call.
    if (InsideCallback())
        return Fail(BASS_ERROR_NOTAVAIL, kBadDword);
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadDword);
    if (!c->IsDecode())
        return Fail(BASS_ERROR_NOTAVAIL, kBadDword);
    if (buffer == nullptr)
        return Fail(BASS_ERROR_ILLPARAM, kBadDword);
    if (!c->HasDataLeft())
        return Fail(BASS_ERROR_ENDED, kBadDword);
    const uint32_t frameBytes = c->FrameBytes();
    const size_t frames = c->Read(static_cast<int16_t*>(buffer), length / frameBytes);
    return Ok(DWORD(frames * frameBytes));
}

bool Engine::HandOverDecodedSound(HSTREAM stream, const char* wavPath, bool minimumRaised) {
    if (InsideCallback() || wavPath == nullptr)
        return Fail(BASS_ERROR_NOTAVAIL, false);
    PcmSound sound;
    {
        Lock lock(*this);
        const Channel* c = Find(stream);
        if (!c)
            return Fail(BASS_ERROR_HANDLE, false);
        if (!c->IsDecode() || c->HasDataLeft())
            return Fail(BASS_ERROR_NOTAVAIL, false);
        sound = c->Sound();
    }
    // The samples are looked at and perhaps raised outside the lock: the mixer never reads a
    // decoding stream, and this one has delivered everything.
    if (!SoundCache::Instance().HandOver(sound, wavPath, minimumRaised))
        return Fail(BASS_ERROR_FILEFORM, false);
    return Ok(true);
}

// --- Joins: the glue of the API; the joins themselves are in Join.cpp and ChannelJoin.cpp ---

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelJump(DWORD handle, QWORD pos, const BASS_JOIN* join) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!join || join->tail > BASS_TAIL_EXTEND)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    // A rate the channel cannot play keeps the one it has: the jump itself must not be lost.
    const bool rateOk =
        join->freq >= DWORD(kMinChannelRate) && join->freq <= DWORD(kMaxChannelRate);
    JoinRequest request;
    // Counted in output frames, so the crossfade ends on the same frame however the mix is cut.
    request.fadeFrames = std::llround(double(join->fade) * double(outputRate_) / 1000.0);
    request.fadeMs = join->fade;
    request.tail = TailMode(join->tail);
    request.tailFrame = int64_t(std::min<QWORD>(join->tailpos / c->FrameBytes(), QWORD(INT64_MAX)));
    request.tailFadeMs = join->tailfade;
    request.rate = rateOk ? double(join->freq) : 0.0;
    request.tag = join->tag;
    const QWORD frame = pos / c->FrameBytes();
    if (frame > QWORD(c->Length()))
        return Fail(BASS_ERROR_POSITION, FALSE);
    if (Posted(c)) {
        const uint64_t seq = Post({.op = EngineCommand::Op::Jump,
                                   .channel = c,
                                   .frame = int64_t(frame),
                                   .join = request});
        c->host.moveSeq = seq;
        c->host.frame = int64_t(frame);
        c->host.jumpSeq = seq;
        c->host.tag = request.tag;
        return Ok(TRUE);
    }
    if (!c->Jump(int64_t(frame), request))
        return Fail(BASS_ERROR_POSITION, FALSE);
    return Ok(TRUE);
}

// Mixing thread: no allocation, no I/O, no waiting.
BOOL Engine::ChannelGetJoinPosition(DWORD handle, BASS_JOINPOS* info) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    uint32_t tag = 0;
    uint64_t played = 0;
    // As for the position: what is heard on a real device, the mix's own frame in a callback.
    if (Posted(c)) {
        ChannelSnapshot snapshot;
        bool moved, jumped, playingSet;
        ReadHostView(*c, snapshot, moved, jumped, playingSet);
        if (jumped)
            tag = c->host.tag; // nothing of it played yet
        else
            JoinPositionAtOutput(snapshot, HeardOutputFrame(), tag, played);
    } else if (device_ == Device::Default && !c->IsDecode() && !mixing_) {
        ChannelSnapshot snapshot;
        c->Capture(snapshot);
        JoinPositionAtOutput(snapshot, HeardOutputFrame(), tag, played);
    } else {
        c->JoinPosition(tag, played);
    }
    info->tag = tag;
    info->played = played;
    info->freq = c->IsDecode() ? c->SourceRate() : outputRate_;
    return Ok(TRUE);
}

} // namespace audio::detail
