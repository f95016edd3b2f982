#include "platform/audio/SdlOutput.h"

#include <SDL.h>

namespace audio::detail {
namespace {

constexpr Uint16 kBlockFrames = 1024;
constexpr int kStereo = 2;

} // namespace

SdlOutput::~SdlOutput() {
    Close();
}

bool SdlOutput::Open(uint32_t rate, RenderFn render, void* user) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    render_ = render;
    user_ = user;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = kStereo;
    want.samples = kBlockFrames;
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device's own rate, whatever we asked: the engine resamples to it with its own
    // resampler, so SDL's converter never touches the sound. Format and channels stay ours.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq > 0 ? uint32_t(have.freq) : rate;
    blockFrames_ = have.samples ? have.samples : kBlockFrames;
    return true;
}

void SdlOutput::Start() {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 0);
}

void SdlOutput::Close() {
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::Callback(void* self, unsigned char* stream, int bytes) {
    auto* output = static_cast<SdlOutput*>(self);
    output->render_(output->user_, reinterpret_cast<int16_t*>(stream),
                    size_t(bytes) / (kStereo * sizeof(int16_t)));
}

} // namespace audio::detail
