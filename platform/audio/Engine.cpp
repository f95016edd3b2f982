/*
 * Turns the C API's calls into work on channels found by handle and mixes the playing ones into
 * 16-bit stereo. A stream is decoded outside the engine lock, entered in the channel list under
 * it, and from then on reached through Find. Two paths drive the mixer: the default device's
 * callback, and RenderOutput for offline and capture output. Both cut the request into blocks for
 * MixLocked, where sync callbacks may call back into the API on the same thread. Freed channels
 * move to a second list and are deleted once the lock is released, and Init must succeed before
 * streams can be created.
 */
#include "platform/audio/Engine.h"

#include "platform/audio/SoundDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace audio::detail {
namespace {

constexpr int kMinOutputRate = 1000;
constexpr int kMaxOutputRate = 768000;
// The keep marks lie outside the values a caller can set, so one call can change a single
// attribute. Pan needs -101 because -1 is a valid pan, while rate and volume can use -1.
constexpr int kKeepRate = -1;
constexpr int kKeepVolume = -1;
// Accepted by ChannelSlideAttributes alone; ChannelSetAttributes refuses it.
constexpr int kSlideToStop = -2;
constexpr int kKeepPan = -101;
constexpr int kPanRange = 100;
constexpr DWORD kMaxVolumeLimit = 10000;
// Bounds the product in ChannelSeconds2Bytes: 1e9 seconds at 48000 Hz is 4.8e13 frames, far inside
// 64 bits.
constexpr float kMaxSeconds = 1.0e9f;
constexpr size_t kReapBatch = 32;

// Each thread has its own last result, so one thread's failure does not overwrite another's, and
// the audio thread's callbacks do not disturb the application's.
thread_local int tLastError = BASS_OK;
// True while this thread holds the engine lock: then it is inside a sync callback, and a
// nested API call must neither lock again nor do what may not happen under the lock.
thread_local bool tHoldsLock = false;

// Sets the error and passes the result through, so that a call can fail in one return statement.
// Code and result are separate because the failure value differs by call: FALSE, 0, -1 or all bits
// set.
template <typename T> T Fail(int code, T result) {
    tLastError = code;
    return result;
}

// Success also writes the error, so LastError reflects the latest call that reported through Fail
// or Ok.
template <typename T> T Ok(T result) {
    tLastError = BASS_OK;
    return result;
}

constexpr QWORD kBadQword = QWORD(-1);
constexpr DWORD kBadDword = DWORD(-1);

// Clips to 16 bits and rounds half to even: adding and taking away 1.5 * 2^23 leaves a float
// of this range rounded to a whole number, without a library call per sample.
int16_t ToSample(float x) {
    // At this size neighbouring floats are 1 apart, so the addition itself does the rounding: 2.5
    // becomes 2 and 3.5 becomes 4. The two operations must not be folded into one, as relaxed
    // floating-point settings would permit.
    constexpr float kRoundingBias = 12582912.0f;
    // The comparison is written so that a NaN fails it and becomes -32768; converting a NaN to an
    // integer would be undefined.
    const float clipped = x > -32768.0f ? (x < 32767.0f ? x : 32767.0f) : -32768.0f;
    return int16_t((clipped + kRoundingBias) - kRoundingBias);
}

} // namespace

int LastError() {
    return tLastError;
}

// Scoped ownership of mutex_ that tolerates nesting on one thread. The outermost Lock takes the
// mutex and sets tHoldsLock; inner ones see the flag, own nothing and release nothing, since
// locking a std::mutex twice on one thread is undefined.
class Engine::Lock {
public:
    explicit Lock(Engine& engine) : engine_(engine), owns_(!tHoldsLock) {
        if (owns_) {
            engine_.mutex_.lock();
            tHoldsLock = true;
        }
    }
    ~Lock() {
        if (owns_) {
            tHoldsLock = false;
            engine_.mutex_.unlock();
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Engine& engine_;
    bool owns_;
};

Engine& Engine::Instance() {
    // Never destroyed: a device thread may outlive static destruction in a host that exits
    // without BASS_Free.
    static Engine* engine = new Engine;
    return *engine;
}

// Reserving up front lets later push_back calls under the lock run without allocating.
// StreamCreateFile keeps the two lists together within kMaxChannels, which is what makes this
// capacity enough.
Engine::Engine() {
    channels_.reserve(kMaxChannels);
    freed_.reserve(kMaxChannels);
}

// The caller holds the lock. The binary search relies on channels_ being in ascending handle
// order, which holds because handles are handed out and appended in the same locked section. A
// freed channel still in the list counts as not found, so a handle is dead from MarkFreed on.
Channel* Engine::Find(DWORD handle) const {
    auto it = std::lower_bound(channels_.begin(), channels_.end(), handle,
                               [](const Channel* c, DWORD h) { return c->Handle() < h; });
    if (it == channels_.end() || (*it)->Handle() != handle || (*it)->IsFreed())
        return nullptr;
    return *it;
}

// Deletes freed channels in batches: pointers are taken under the lock, destructors run after it
// is released. With 70 waiting, the passes take 32, 32 and 6, and a fourth finds nothing and
// returns. Inside a callback it does nothing, leaving the channels for a later call or for Free.
void Engine::ReapFreed() {
    if (tHoldsLock)
        return;
    for (;;) {
        // A fixed array, so that gathering the batch allocates nothing under the lock.
        std::array<Channel*, kReapBatch> batch{};
        size_t n = 0;
        {
            Lock lock(*this);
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

DWORD Engine::SetConfig(DWORD option, DWORD value) {
    Lock lock(*this);
    switch (option) {
    case BASS_CONFIG_MAXVOL:
        // Zero is refused because volumes are divided by this value.
        if (value == 0 || value > kMaxVolumeLimit)
            return Fail(BASS_ERROR_ILLPARAM, kBadDword);
        // Changes the scale for later volume calls; volumes already handed to channels as
        // fractions are not revisited here.
        maxVolume_ = value;
        return Ok(value);
    case BASS_CONFIG_UPDATEPERIOD:
        // The device's own thread pulls the mix, so there is no update thread to tune.
        updatePeriod_ = value;
        return Ok(value);
    default:
        return Fail(BASS_ERROR_ILLPARAM, kBadDword);
    }
}

BOOL Engine::Init(int device, DWORD freq) {
    if (tHoldsLock)
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    // Held through the whole of Init, so the device cannot be set up or torn down by another
    // thread between the separate sections that take the engine lock.
    std::lock_guard<std::mutex> initGuard(initMutex_);
    {
        Lock lock(*this);
        if (device_ != Device::None)
            return Fail(BASS_ERROR_ALREADY, FALSE);
    }
    if (device < -1 || device > 1)
        return Fail(BASS_ERROR_DEVICE, FALSE);
    if (freq < DWORD(kMinOutputRate) || freq > DWORD(kMaxOutputRate))
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    // Device 0 gives no output; both -1 and 1 give whichever kind SelectOutput chose.
    Device kind = Device::NoOutput;
    if (device != 0)
        kind = selected_ == OutputKind::Offline   ? Device::Offline
               : selected_ == OutputKind::Capture ? Device::Capture
                                                  : Device::Default;
    // Allocated before any device is opened, so running out of memory leaves nothing to close.
    std::vector<float> scratch;
    try {
        scratch.assign(2 * kMaxBlockFrames, 0.0f);
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, FALSE);
    }
    if (kind == Device::Default && !sdl_.Open(freq, &Engine::RenderDevice, this))
        return Fail(BASS_ERROR_DRIVER, FALSE);
    if (kind == Device::Capture && !capture_.Open(capturePath_, freq))
        return Fail(BASS_ERROR_FILEOPEN, FALSE);
    {
        // Publishes the new state in one step. After the swap, scratch holds any old buffer, which
        // is released once this lock is gone.
        Lock lock(*this);
        mix_.swap(scratch);
        device_ = kind;
        // Lets StreamCreateFile notice that the device was freed and set up again while it was
        // decoding.
        ++generation_;
        outputRate_ = freq;
        mixedFrames_ = 0;
        lastBlockStart_ = 0;
        blockFrames_ = kind == Device::Default ? sdl_.BlockFrames() : 0;
    }
    // Started last, so the first callback finds the mix buffer sized and device_ set; before that
    // RenderDevice would give silence.
    if (kind == Device::Default)
        sdl_.Start();
    return Ok(TRUE);
}

BOOL Engine::Free() {
    if (tHoldsLock)
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    std::lock_guard<std::mutex> initGuard(initMutex_);
    Device kind;
    {
        Lock lock(*this);
        kind = device_;
    }
    if (kind == Device::None)
        return Fail(BASS_ERROR_INIT, FALSE);
    // The device's thread takes the engine lock, so it is stopped before the lock is taken.
    if (kind == Device::Default)
        sdl_.Close();
    // Both lists are emptied by swapping under the lock, and the channels are deleted after it is
    // released.
    std::vector<Channel*> doomed;
    std::vector<Channel*> doomedFreed;
    {
        // No mixer runs any more, so the lists may be given fresh capacity here.
        Lock lock(*this);
        device_ = Device::None;
        outputRate_ = 0;
        doomed.swap(channels_);
        doomedFreed.swap(freed_);
        channels_.reserve(kMaxChannels);
        freed_.reserve(kMaxChannels);
    }
    for (Channel* c : doomed)
        if (!c->IsFreed())
            delete c; // freed ones are also in doomedFreed
    for (Channel* c : doomedFreed)
        delete c;
    capture_.Close();
    return Ok(TRUE);
}

HSTREAM Engine::StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                 DWORD flags) {
    // Decoding is file I/O: never on the mixing thread, never under the lock.
    if (tHoldsLock)
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    ReapFreed();
    // Remembered from before the decode, which runs unlocked and may take long enough for the
    // device to change. The rate is passed to the channel's constructor, so it must still belong
    // to the same device at the end.
    uint64_t generation;
    uint32_t outputRate;
    {
        Lock lock(*this);
        if (device_ == Device::None)
            return Fail(BASS_ERROR_INIT, HSTREAM(0));
        generation = generation_;
        outputRate = outputRate_;
    }
    // Only whole files named by path are accepted: memory sources and partial ranges are refused.
    if (mem || offset != 0 || length != 0)
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    if (file == nullptr)
        return Fail(BASS_ERROR_FILEOPEN, HSTREAM(0));
    std::unique_ptr<Channel> channel;
    try {
        PcmSound sound;
        if (int error = DecodeSoundFile(static_cast<const char*>(file), sound); error != BASS_OK)
            return Fail(error, HSTREAM(0));
        // Built with handle 0 and given its real one under the lock, so a failed creation uses up
        // no handle.
        channel = std::make_unique<Channel>(0, std::move(sound), flags, outputRate);
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, HSTREAM(0));
    }
    // Declared after channel, so on an early return the lock is released first and the unused
    // channel is destroyed outside it.
    Lock lock(*this);
    if (device_ == Device::None || generation != generation_)
        return Fail(BASS_ERROR_INIT, HSTREAM(0));
    // Freed channels awaiting deletion count too, since they take up room in the reserved lists.
    if (channels_.size() + freed_.size() >= kMaxChannels)
        return Fail(BASS_ERROR_MEM, HSTREAM(0));
    const HSTREAM handle = nextHandle_++;
    channel->SetHandle(handle);
    channels_.push_back(channel.release());
    return Ok(handle);
}

BOOL Engine::StreamFree(HSTREAM handle) {
    {
        Lock lock(*this);
        Channel* c = Find(handle);
        if (!c)
            return Fail(BASS_ERROR_HANDLE, FALSE);
        // From here Find skips the channel, so a second free of the same handle fails and it
        // cannot enter freed_ twice.
        c->MarkFreed();
        freed_.push_back(c);
        // While the mixer walks the list, it drops freed channels itself when done.
        if (!mixing_)
            std::erase(channels_, c);
    }
    // Within a callback this returns at once, and the mixer may go on using the channel until its
    // walk ends.
    ReapFreed();
    return Ok(TRUE);
}

BOOL Engine::MusicFree(HMUSIC) {
    // There are no music objects; a stream handle passed here is left alone.
    return Fail(BASS_ERROR_HANDLE, FALSE);
}

QWORD Engine::StreamGetLength(HSTREAM handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    return Ok(QWORD(c->Length()) * c->FrameBytes());
}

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

float Engine::ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, -1.0f);
    // Uses the source's own rate, so a changed playback rate does not alter the result.
    return Ok(float(double(pos) / (double(c->FrameBytes()) * double(c->SourceRate()))));
}

QWORD Engine::ChannelSeconds2Bytes(DWORD handle, float seconds) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    // Written as a negated range test so that NaN is refused too.
    if (!(seconds >= 0.0f && seconds <= kMaxSeconds))
        return Fail(BASS_ERROR_ILLPARAM, kBadQword);
    // Rounds to a whole frame before converting to bytes, so the result falls on a frame boundary:
    // 0.5 s at 44100 Hz with 4-byte frames is 22050 frames, or 88200 bytes.
    const long long frames = std::llround(double(seconds) * double(c->SourceRate()));
    return Ok(QWORD(frames) * c->FrameBytes());
}

QWORD Engine::ChannelGetPosition(DWORD handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, kBadQword);
    // Stands for decoding channels and for outputs other than the default device, where no
    // playback delay is accounted for.
    int64_t frame = c->ReaderFrame();
    // Inside a callback (the mixer is running) the reader's own position is the one asked for:
    // the callback acts on the mix, not on what is heard.
    if (device_ == Device::Default && !c->IsDecode() && !mixing_)
        frame = c->FrameAtOutput(HeardOutputFrame());
    return Ok(QWORD(frame) * c->FrameBytes());
}

BOOL Engine::ChannelSetPosition(DWORD handle, QWORD pos) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    // A position inside a frame rounds down: byte 10 with 4-byte frames is frame 2.
    const QWORD frame = pos / c->FrameBytes();
    // Compared while still unsigned, so a huge position is refused before the cast could make it
    // negative. The sound's length itself passes this test.
    if (frame > QWORD(c->Length()) || !c->SetReaderFrame(int64_t(frame)))
        return Fail(BASS_ERROR_POSITION, FALSE);
    return Ok(TRUE);
}

HSYNC Engine::ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, DWORD user) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, HSYNC(0));
    // Position syncs are the one type taken, with or without the mixtime flag. The frame limit
    // leaves headroom for signed arithmetic on sync positions.
    if ((type & ~DWORD(BASS_SYNC_MIXTIME)) != BASS_SYNC_POS || proc == nullptr ||
        param / c->FrameBytes() > QWORD(INT64_MAX / 2))
        return Fail(BASS_ERROR_ILLPARAM, HSYNC(0));
    // Syncs and streams draw on one counter, so their handles do not coincide. The number is used
    // up only once AddSync has succeeded.
    const HSYNC sync = nextHandle_;
    if (!c->AddSync(sync, int64_t(param / c->FrameBytes()), proc, user))
        return Fail(BASS_ERROR_MEM, HSYNC(0));
    ++nextHandle_;
    return Ok(sync);
}

BOOL Engine::ChannelRemoveSync(DWORD handle, HSYNC sync) {
    Lock lock(*this);
    Channel* c = Find(handle);
    // An unknown channel and an unknown sync report the same error.
    if (!c || !c->RemoveSync(sync))
        return Fail(BASS_ERROR_HANDLE, FALSE);
    return Ok(TRUE);
}

DWORD Engine::ChannelIsActive(DWORD handle) {
    Lock lock(*this);
    const Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, DWORD(BASS_ACTIVE_STOPPED));
    // A decoding channel is not played, so it counts as active for as long as it has data left to
    // read.
    const bool active = c->IsDecode() ? c->HasDataLeft() : c->IsPlaying();
    return Ok(DWORD(active ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED));
}

BOOL Engine::ChannelPlay(DWORD handle, BOOL restart) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (c->IsDecode())
        return Fail(BASS_ERROR_DECODE, FALSE);
    c->Play(restart != FALSE);
    return Ok(TRUE);
}

BOOL Engine::ChannelPause(DWORD handle) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (c->IsDecode())
        return Fail(BASS_ERROR_DECODE, FALSE);
    if (!c->IsPlaying())
        return Fail(BASS_ERROR_NOPLAY, FALSE);
    c->Pause();
    return Ok(TRUE);
}

BOOL Engine::ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    // All three values are checked before any is applied, so a refused call changes nothing. A
    // rate of 0 stands for the source's own rate and bypasses the range test.
    const bool rateOk =
        freq == kKeepRate || freq == 0 || (freq >= kMinChannelRate && freq <= kMaxChannelRate);
    // The sign is tested before the cast, which would turn a negative volume into a very large
    // number.
    const bool volumeOk = volume == kKeepVolume || (volume >= 0 && DWORD(volume) <= maxVolume_);
    const bool panOk = pan == kKeepPan || (pan >= -kPanRange && pan <= kPanRange);
    if (!rateOk || !volumeOk || !panOk)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    if (freq != kKeepRate)
        c->SetRate(freq == 0 ? double(c->SourceRate()) : double(freq));
    // Channels take fractions: volume 50 with a maximum of 100 is 0.5, and pan -50 is -0.5.
    if (volume != kKeepVolume)
        c->SetVolume(double(volume) / double(maxVolume_));
    if (pan != kKeepPan)
        c->SetPan(double(pan) / kPanRange);
    return Ok(TRUE);
}

// Checks everything first, as ChannelSetAttributes does, then starts a slide for each attribute
// not marked as kept. The time is in milliseconds: 500 at an output rate of 48000 is 24000 frames.
BOOL Engine::ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    const bool rateOk =
        freq == kKeepRate || freq == 0 || (freq >= kMinChannelRate && freq <= kMaxChannelRate);
    const bool volumeOk = volume == kKeepVolume || volume == kSlideToStop ||
                          (volume >= 0 && DWORD(volume) <= maxVolume_);
    const bool panOk = pan == kKeepPan || (pan >= -kPanRange && pan <= kPanRange);
    if (!rateOk || !volumeOk || !panOk)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    // Counted in output frames, so the slide ends on the same frame however the mix is cut.
    const int64_t frames = std::llround(double(time) * double(outputRate_) / 1000.0);
    if (freq != kKeepRate)
        c->SlideRate(freq == 0 ? double(c->SourceRate()) : double(freq), frames);
    // Slides to silence with the last argument true, which sets it apart from an ordinary slide to
    // volume 0.
    if (volume == kSlideToStop)
        c->SlideVolume(0.0, frames, true);
    else if (volume != kKeepVolume)
        c->SlideVolume(double(volume) / double(maxVolume_), frames, false);
    if (pan != kKeepPan)
        c->SlidePan(double(pan) / kPanRange, frames);
    return Ok(TRUE);
}

BOOL Engine::ChannelSetFlags(DWORD handle, DWORD flags) {
    Lock lock(*this);
    Channel* c = Find(handle);
    if (!c)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    // The loop bit is the only one read, and leaving it out turns looping off.
    c->SetLoop((flags & BASS_SAMPLE_LOOP) != 0);
    return Ok(TRUE);
}

DWORD Engine::ChannelGetData(DWORD handle, void* buffer, DWORD length) {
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
    // The byte length is rounded down to whole frames, and the result counts the bytes actually
    // read, which may be fewer than asked for.
    const size_t frames = c->Read(static_cast<int16_t*>(buffer), length / frameBytes);
    return Ok(DWORD(frames * frameBytes));
}

// --- Joins: the glue of the API; the joins themselves are in Join.cpp and ChannelJoin.cpp ---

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
    // The same fade is also passed in milliseconds, because Channel::Jump converts it at the
    // channel's rate after applying any new one: 10 ms is 480 frames at an output of 48000 but 441
    // at a channel rate of 44100.
    request.fadeMs = join->fade;
    request.tail = TailMode(join->tail);
    // Capped before the cast, so a very large tail position stays positive.
    request.tailFrame = int64_t(std::min<QWORD>(join->tailpos / c->FrameBytes(), QWORD(INT64_MAX)));
    request.tailFadeMs = join->tailfade;
    // Zero tells Jump to leave the rate alone.
    request.rate = rateOk ? double(join->freq) : 0.0;
    request.tag = join->tag;
    const QWORD frame = pos / c->FrameBytes();
    if (frame > QWORD(c->Length()) || !c->Jump(int64_t(frame), request))
        return Fail(BASS_ERROR_POSITION, FALSE);
    return Ok(TRUE);
}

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
    if (device_ == Device::Default && !c->IsDecode() && !mixing_)
        c->JoinPositionAtOutput(HeardOutputFrame(), tag, played);
    else
        c->JoinPosition(tag, played);
    info->tag = tag;
    info->played = played;
    // The rate that goes with played: JoinPositionAtOutput advances that count by output frames,
    // while a decoding channel has no output and uses its source rate.
    info->freq = c->IsDecode() ? c->SourceRate() : outputRate_;
    return Ok(TRUE);
}

void Engine::SelectOutput(OutputKind kind, const std::string& capturePath) {
    std::lock_guard<std::mutex> initGuard(initMutex_);
    // Read by the next Init; a device already running keeps its kind.
    selected_ = kind;
    capturePath_ = capturePath;
}

uint32_t Engine::OutputRate() {
    Lock lock(*this);
    // Without an output the result is 0, although outputRate_ is still set then and used for
    // slides and fades.
    return device_ == Device::None || device_ == Device::NoOutput ? 0 : outputRate_;
}

// Mixing thread: no allocation, no I/O, no waiting. Called with the lock held.
void Engine::MixLocked(int16_t* out, size_t frames) {
    // Channels add into the buffer, so it must start at zero. The caller keeps frames within
    // kMaxBlockFrames, the size the buffer was given.
    std::fill(mix_.begin(), mix_.begin() + long(2 * frames), 0.0f);
    const bool keepMarks = device_ == Device::Default;
    // While set, StreamFree leaves channels_ untouched, so the index below stays valid, and
    // position queries answer with the reader's own frame.
    mixing_ = true;
    // Callbacks may free channels but not create them, so the list only shrinks, and only
    // after this walk.
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel* c = channels_[i];
        // Tested afresh for each channel, because a callback run by an earlier one may have freed
        // or paused it.
        if (!c->IsFreed() && !c->IsDecode() && c->IsPlaying())
            c->Mix(mix_.data(), frames, mixedFrames_, keepMarks);
    }
    mixing_ = false;
    // Drops the pointers without deleting the objects, which freed_ still holds. The remaining
    // order is kept, as Find requires.
    std::erase_if(channels_, [](const Channel* c) { return c->IsFreed(); });
    for (size_t i = 0; i < 2 * frames; ++i)
        out[i] = ToSample(mix_[i]);
    // Advanced after the walk, so each channel was given the output frame at which this block
    // starts.
    mixedFrames_ += frames;
}

// Lets the caller pull offline or capture output. 10000 frames are mixed as 4096, 4096 and 1808,
// with the lock released between blocks so other threads' calls can get in.
size_t Engine::RenderOutput(int16_t* out, size_t frames) {
    if (tHoldsLock || out == nullptr)
        return 0;
    size_t done = 0;
    while (done < frames) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        bool capture;
        {
            Lock lock(*this);
            // Checked for each block: if the device is freed midway, the loop ends and the result
            // is the count finished so far.
            if (device_ != Device::Offline && device_ != Device::Capture)
                break;
            capture = device_ == Device::Capture;
            MixLocked(out + 2 * done, n);
        }
        // File output happens after the lock is released, using the kind noted while it was held.
        if (capture)
            capture_.Write(out + 2 * done, n);
        done += n;
    }
    return done;
}

// SDL's audio thread.
void Engine::RenderDevice(void* self, int16_t* out, size_t frames) {
    Engine& engine = *static_cast<Engine*>(self);
    Lock lock(engine);
    if (engine.device_ != Device::Default) {
        std::memset(out, 0, frames * 2 * sizeof(int16_t));
        return;
    }
    // Taken once per callback, before the first block, because HeardOutputFrame measures from the
    // start of the whole request and not from its last piece.
    engine.lastBlockStart_ = engine.mixedFrames_;
    engine.lastBlockTime_ = std::chrono::steady_clock::now();
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, kMaxBlockFrames);
        engine.MixLocked(out + 2 * done, n);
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
    // Capped at one device block, so a late callback makes the heard position wait instead of
    // running ahead.
    const int64_t played =
        std::clamp<int64_t>(std::llround(elapsed * outputRate_), 0, int64_t(blockFrames_));
    // With blocks of 1024, a last start of 4096 and 10 ms elapsed at 48000 Hz, this gives 4096 -
    // 1024 + 480 = 3552. During the first block the sum is negative, so it is kept signed and
    // clamped to 0 below.
    const int64_t heard = int64_t(lastBlockStart_) - int64_t(blockFrames_) + played;
    return uint64_t(std::clamp<int64_t>(heard, 0, int64_t(mixedFrames_)));
}

} // namespace audio::detail
