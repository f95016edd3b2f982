// The engine's device lifecycle: its lock, configuration, BASS_Init and BASS_Free, and the
// host's choice of output.
#include "platform/audio/Engine.h"
#include "platform/audio/LastError.h"
#include "platform/audio/SoundCache.h"

#include <concepts>
#include <new>

namespace audio::detail {
namespace {

constexpr int kMinOutputRate = 1000;
constexpr int kMaxOutputRate = 768000;
constexpr DWORD kMaxVolumeLimit = 10000;
constexpr DWORD kBadDword = DWORD(-1);
// How long the default device runs on with nothing to play before it sleeps: a pause and a
// play again within it find the device running.
constexpr double kSleepAfterSeconds = 1.0;

// Whether the default device can be closed and opened again as it was.
template <typename Output>
concept Reopens = requires(Output& output) {
    { output.Reopen() } -> std::same_as<bool>;
};

template <typename Output> bool Reopen(Output& output) {
    if constexpr (Reopens<Output>)
        return output.Reopen();
    else
        return false;
}

thread_local bool tHoldsLock = false;
thread_local bool tMixing = false;

} // namespace

// Mixing thread: no allocation, no I/O, no waiting (the lock is held there already).
Engine::Lock::Lock(Engine& engine) : engine_(engine), owns_(!tHoldsLock) {
    if (owns_) {
        engine_.mutex_.lock();
        tHoldsLock = true;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
Engine::Lock::~Lock() {
    if (owns_) {
        tHoldsLock = false;
        engine_.mutex_.unlock();
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Engine::InsideCallback() {
    return tHoldsLock;
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Engine::OnMixer() {
    return tMixing;
}

// Mixing thread: no allocation, no I/O, no waiting. Inside the engine as the lock's holder is,
// without the lock: calls from its callbacks act at once, and none of them locks.
Engine::MixerScope::MixerScope() {
    tHoldsLock = true;
    tMixing = true;
}

// Mixing thread: no allocation, no I/O, no waiting.
Engine::MixerScope::~MixerScope() {
    tMixing = false;
    tHoldsLock = false;
}

Engine& Engine::Instance() {
    // Never destroyed: a device thread may outlive static destruction in a host that exits
    // without BASS_Free.
    static Engine* engine = new Engine;
    return *engine;
}

Engine::Engine() {
    channels_.reserve(kMaxChannels);
    freed_.reserve(kMaxChannels);
    returned_.reserve(kMaxChannels);
    live_.reserve(kMaxChannels);
    retiring_.reserve(kMaxChannels);
    keptPages_.reserve(kMaxChannels);
}

// Mixing thread: no allocation, no I/O, no waiting.
DWORD Engine::SetConfig(DWORD option, DWORD value) {
    Lock lock(*this);
    switch (option) {
    case BASS_CONFIG_MAXVOL:
        if (value == 0 || value > kMaxVolumeLimit)
            return Fail(BASS_ERROR_ILLPARAM, kBadDword);
        maxVolume_.store(value);
        return Ok(value);
    case BASS_CONFIG_UPDATEPERIOD:
        // The device's own thread pulls the mix, so there is no update thread to tune.
        return Ok(value);
    default:
        return Fail(BASS_ERROR_ILLPARAM, kBadDword);
    }
}

BOOL Engine::Init(int device, DWORD freq) {
    if (InsideCallback())
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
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
    Device kind = Device::NoOutput;
    if (device != 0)
        kind = selected_ == OutputKind::Offline   ? Device::Offline
               : selected_ == OutputKind::Capture ? Device::Capture
                                                  : Device::Default;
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
        Lock lock(*this);
        mix_.swap(scratch);
        device_ = kind;
        ++generation_;
        // A real device may run at another rate than asked: the mix follows it.
        outputRate_ = kind == Device::Default ? sdl_.Rate() : freq;
        mixedFrames_.store(0);
        idleFrames_.store(0);
        deviceAsleep_.store(false);
        deviceClosing_ = false;
        pagesReleasedAt_ = 0;
        clockMixed_.store(0);
        blockFrames_ = kind == Device::Default ? sdl_.BlockFrames() : 0;
        // The page's worklet runs on the host's own thread, between its calls: there the host
        // acts on the channels directly.
#ifdef __EMSCRIPTEN__
        realtime_ = false;
#else
        realtime_ = kind == Device::Default;
#endif
    }
    if (kind == Device::Default) {
        sdl_.Start();
        StartPageRelease();
    }
    return Ok(TRUE);
}

BOOL Engine::Free() {
    if (InsideCallback())
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    std::lock_guard<std::mutex> initGuard(initMutex_);
    Device kind;
    {
        Lock lock(*this);
        kind = device_;
        deviceClosing_ = true;
    }
    if (kind == Device::None)
        return Fail(BASS_ERROR_INIT, FALSE);
    // The device's thread takes the engine lock, so it is stopped before the lock is taken.
    if (kind == Device::Default) {
        StopPageRelease();
        std::lock_guard<std::mutex> closing(deviceMutex_);
        sdl_.Close();
    }
    std::vector<Channel*> doomed;
    std::vector<Channel*> doomedFreed;
    {
        // No mixer runs any more, so the lists may be given fresh capacity here.
        Lock lock(*this);
        // The mixer has stopped: what it never applied or handed back is deleted here.
        DropCommands();
        realtime_ = false;
        device_ = Device::None;
        outputRate_ = 0;
        deviceAsleep_.store(false);
        deviceClosing_ = false;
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
    SoundCache::Instance().DropHandOver();
    return Ok(TRUE);
}

bool Engine::SleepIdleDevice() {
    if (!Reopens<DefaultOutput>)
        return false;
    std::unique_lock<std::mutex> closing(deviceMutex_, std::defer_lock);
    {
        Lock lock(*this);
        if (deviceAsleep_.load())
            return true;
        if (device_ != Device::Default || deviceClosing_)
            return false;
        // What the mixer says, read between two blocks: a block that began meanwhile may
        // have taken a command this read missed.
        const uint64_t block = blockSeq_.load(std::memory_order_acquire);
        const uint64_t idle = idleFrames_.load(std::memory_order_acquire);
        const uint64_t taken = takenThrough_.load(std::memory_order_acquire);
        if (block % 2 != 0 || blockSeq_.load(std::memory_order_acquire) != block)
            return false;
        if (taken != posted_ || double(idle) < kSleepAfterSeconds * outputRate_)
            return false;
        // From here on a host call that would post waits for the device to close and
        // opens it again; the blocks the device asks for meanwhile are silence.
        closing.lock();
        std::lock_guard<std::mutex> keeper(pageReleaseMutex_);
        deviceAsleep_.store(true);
    }
    // SDL's thread plays out its last blocks as it stops: the host's reads go on meanwhile.
    sdl_.Close();
    return true;
}

void Engine::WakeDevice() {
    std::lock_guard<std::mutex> opening(deviceMutex_);
    if (!deviceAsleep_.load() || deviceClosing_)
        return;
    // No mixer runs until the device opens: the count starts again with it.
    idleFrames_.store(0);
    // Where the device cannot be opened, it stays asleep: what is posted is applied by the
    // host (ApplyWhileAsleep), and the next call tries again.
    if (!Reopen(sdl_))
        return;
    {
        std::lock_guard<std::mutex> keeper(pageReleaseMutex_);
        deviceAsleep_.store(false);
    }
    pageReleaseWake_.notify_all();
}

void Engine::SelectOutput(OutputKind kind, const std::string& capturePath) {
    std::lock_guard<std::mutex> initGuard(initMutex_);
    selected_ = kind;
    capturePath_ = capturePath;
}

uint32_t Engine::OutputRate() {
    Lock lock(*this);
    return device_ == Device::None || device_ == Device::NoOutput ? 0 : outputRate_;
}

} // namespace audio::detail
