#include "platform/audio/SdlOutput.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

namespace audio::detail {
namespace {

constexpr Uint16 kBlockFrames = 1024;
// Above the least real-time priority, well below what the system's own threads take.
constexpr int kRealTimePriority = 9;
constexpr int kStereo = 2;
// SDL 2's library on Linux, by the name its ABI keeps.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// SDL is loaded when a device first opens, not with the program: a process that only decodes
// (the console tool, a host that never plays) does not pay at every start for loading it and
// the display and sound server libraries it brings. Its functions are looked up in the global
// scope, so a program that defines or already links them gets its own.
struct SdlAudio {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;

    bool Loaded() const {
        return initSubSystem && quitSubSystem && openAudioDevice && pauseAudioDevice &&
               closeAudioDevice;
    }
};

template <typename F> void Resolve(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const SdlAudio& Sdl() {
    // Never unloaded: SDL's threads and hints outlive any one device.
    static const SdlAudio sdl = [] {
        SdlAudio api;
        if (dlopen(kSdlLibrary, RTLD_NOW | RTLD_GLOBAL) == nullptr)
            return api;
        Resolve(api.initSubSystem, "SDL_InitSubSystem");
        Resolve(api.quitSubSystem, "SDL_QuitSubSystem");
        Resolve(api.openAudioDevice, "SDL_OpenAudioDevice");
        Resolve(api.pauseAudioDevice, "SDL_PauseAudioDevice");
        Resolve(api.closeAudioDevice, "SDL_CloseAudioDevice");
        return api;
    }();
    return sdl;
}

} // namespace

SdlOutput::~SdlOutput() {
    Close();
}

bool SdlOutput::Open(uint32_t rate, RenderFn render, void* user) {
    render_ = render;
    user_ = user;
    // The device's own rate, whatever we asked: the engine resamples to it with its own
    // resampler, so SDL's converter never touches the sound. Format and channels stay ours.
    return OpenDevice(rate, kBlockFrames, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
}

bool SdlOutput::Reopen() {
    const uint32_t rate = rate_;
    const uint32_t blockFrames = blockFrames_;
    if (device_ != 0 || render_ == nullptr || !OpenDevice(rate, blockFrames, 0))
        return false;
    // The engine's mix and clock are made for the rate and block it ran at: a device that
    // cannot keep them stays closed.
    if (rate_ != rate || blockFrames_ != blockFrames) {
        Close();
        rate_ = rate;
        blockFrames_ = blockFrames;
        return false;
    }
    Start();
    return true;
}

bool SdlOutput::OpenDevice(uint32_t rate, uint32_t blockFrames, int allowedChanges) {
    const SdlAudio& sdl = Sdl();
    if (!sdl.Loaded() || sdl.initSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = kStereo;
    want.samples = Uint16(blockFrames);
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = sdl.openAudioDevice(nullptr, 0, &want, &have, allowedChanges);
    if (device_ == 0) {
        sdl.quitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq > 0 ? uint32_t(have.freq) : rate;
    blockFrames_ = have.samples ? have.samples : blockFrames;
    return true;
}

void SdlOutput::Start() {
    if (device_ != 0)
        Sdl().pauseAudioDevice(device_, 0);
}

void SdlOutput::Close() {
    if (device_ == 0)
        return;
    const SdlAudio& sdl = Sdl();
    sdl.closeAudioDevice(device_);
    device_ = 0;
    sdl.quitSubSystem(SDL_INIT_AUDIO);
}

// SDL's audio thread: once, it asks for a real-time priority, and says nothing where the system
// does not allow one (it then runs at whatever priority SDL gave it).
void SdlOutput::Callback(void* self, unsigned char* stream, int bytes) {
    thread_local bool priorityAsked = false;
    if (!priorityAsked) {
        priorityAsked = true;
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + kRealTimePriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    auto* output = static_cast<SdlOutput*>(self);
    output->render_(output->user_, reinterpret_cast<int16_t*>(stream),
                    size_t(bytes) / (kStereo * sizeof(int16_t)));
}

} // namespace audio::detail
