/*
 * Plays the render callback's 16-bit stereo frames on the default endpoint, through WASAPI if it
 * opens and otherwise through waveOut. Open starts a thread that sets up the device and reports
 * back through a promise, then waits for Start before it renders. From there it fills whatever
 * room the device's buffer has each time the device signals. A non-null wasapi_ routes Start,
 * BlockFrames and Rate to WASAPI; Close tears down both paths.
 */
#include "platform/audio/win/WindowsOutput.h"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace audio::detail {
namespace {

constexpr REFERENCE_TIME kHundredNsPerSecond = 10000000;
// The shortest buffer the shared engine takes whole periods of; the device rounds it up.
constexpr REFERENCE_TIME kBufferDuration = kHundredNsPerSecond / 50; // 20 ms

template <class T> void ReleaseOf(T*& p) {
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

// An extensible format's sub-format is the GUID of a format tag: the tag, then the same ten
// bytes for every tag.
bool SubFormatIs(const WAVEFORMATEX& f, WORD tag) {
    // The extension must hold the 22 bytes that WAVEFORMATEXTENSIBLE adds; with a smaller cbSize
    // the cast below would read past the format.
    if (f.wFormatTag != WAVE_FORMAT_EXTENSIBLE || f.cbSize < 22)
        return false;
    const GUID& g = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f).SubFormat;
    static constexpr BYTE kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return g.Data1 == tag && g.Data2 == 0x0000 && g.Data3 == 0x0010 &&
           std::memcmp(g.Data4, kTail, sizeof kTail) == 0;
}

bool IsFloat(const WAVEFORMATEX& f) {
    return f.wBitsPerSample == 32 &&
           (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT || SubFormatIs(f, WAVE_FORMAT_IEEE_FLOAT));
}

bool IsPcm16(const WAVEFORMATEX& f) {
    return f.wBitsPerSample == 16 &&
           (f.wFormatTag == WAVE_FORMAT_PCM || SubFormatIs(f, WAVE_FORMAT_PCM));
}

} // namespace

// Owns the thread and both events. The thread holds a raw pointer to this object, so it must stay
// at one address until the thread is joined.
struct WindowsOutput::Wasapi {
    RenderFn render = nullptr;
    void* user = nullptr;
    // Run writes rate and periodFrames before it sets the promise, so they can be read without a
    // lock once Open returns.
    uint32_t rate = 0;
    uint32_t periodFrames = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    HANDLE started = nullptr; // Start() sets it
    HANDLE ready = nullptr;   // the device asks for data

    ~Wasapi() {
        // The flag goes up before the event, so a thread still waiting for Start wakes, sees it
        // and skips Render. The handles are closed only after the join, because the thread waits
        // on them.
        stopping.store(true, std::memory_order_release);
        if (started)
            SetEvent(started);
        if (thread.joinable())
            thread.join();
        if (started)
            CloseHandle(started);
        if (ready)
            CloseHandle(ready);
    }

    // On the thread: opens the endpoint, reports to `opened`, then renders until stopped.
    void Run(std::promise<bool>& opened) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IMMDeviceEnumerator* enumerator = nullptr;
        IMMDevice* device = nullptr;
        IAudioClient* client = nullptr;
        IAudioRenderClient* renderClient = nullptr;
        WAVEFORMATEX* mix = nullptr;
        UINT32 bufferFrames = 0;
        // Each step needs the one before; the first failure ends the chain and leaves the later
        // pointers null, which the cleanup accepts. A mix format other than 32-bit float or 16-bit
        // PCM also counts as a failure, since Render writes only those two.
        bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                             __uuidof(IMMDeviceEnumerator),
                                             reinterpret_cast<void**>(&enumerator))) &&
                  SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
                  SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                             reinterpret_cast<void**>(&client))) &&
                  SUCCEEDED(client->GetMixFormat(&mix)) && (IsFloat(*mix) || IsPcm16(*mix)) &&
                  mix->nChannels >= 1 &&
                  SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                               AUDCLNT_STREAMFLAGS_EVENTCALLBACK, kBufferDuration,
                                               0, mix, nullptr)) &&
                  SUCCEEDED(client->SetEventHandle(ready)) &&
                  SUCCEEDED(client->GetBufferSize(&bufferFrames)) && bufferFrames > 0 &&
                  SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient),
                                               reinterpret_cast<void**>(&renderClient)));
        std::vector<int16_t> scratch;
        if (ok) {
            rate = mix->nSamplesPerSec;
            REFERENCE_TIME period = 0;
            client->GetDevicePeriod(&period, nullptr);
            // A 10 ms period is 100000 units, so at 48000 Hz this gives 100000 * 48000 / 10000000
            // = 480 frames. If the query fails, period stays 0 and the whole buffer becomes the
            // block.
            periodFrames = uint32_t(period * rate / kHundredNsPerSecond);
            if (periodFrames == 0 || periodFrames > bufferFrames)
                periodFrames = bufferFrames;
            scratch.assign(size_t(bufferFrames) * 2, 0);
        }
        opened.set_value(ok);
        if (ok) {
            WaitForSingleObject(started, INFINITE);
            if (!stopping.load(std::memory_order_acquire))
                Render(*client, *renderClient, *mix, bufferFrames, scratch);
            client->Stop();
        }
        CoTaskMemFree(mix);
        // The interfaces must be released before CoUninitialize ends this thread's use of COM.
        ReleaseOf(renderClient);
        ReleaseOf(client);
        ReleaseOf(device);
        ReleaseOf(enumerator);
        CoUninitialize();
    }

    void Render(IAudioClient& client, IAudioRenderClient& out, const WAVEFORMATEX& mix,
                UINT32 bufferFrames, std::vector<int16_t>& scratch) {
        const bool isFloat = IsFloat(mix);
        const UINT32 channels = mix.nChannels;
        bool running = false;
        while (!stopping.load(std::memory_order_acquire)) {
            UINT32 padding = 0;
            if (FAILED(client.GetCurrentPadding(&padding)))
                return;
            // Padding is what is still queued: with a buffer of 960 frames and 480 queued, 480 are
            // rendered. The first pass runs before the client starts, so playback begins with data
            // in place.
            const UINT32 frames = bufferFrames - padding;
            BYTE* data = nullptr;
            if (frames > 0 && SUCCEEDED(out.GetBuffer(frames, &data))) {
                render(user, scratch.data(), frames);
                for (UINT32 f = 0; f < frames; ++f) {
                    for (UINT32 c = 0; c < channels; ++c) {
                        // Mono takes the left; past the pair, silence.
                        const int16_t s = c < 2 ? scratch[size_t(f) * 2 + c] : int16_t(0);
                        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
                        if (isFloat)
                            reinterpret_cast<float*>(data)[size_t(f) * channels + c] =
                                float(s) / 32768.0f;
                        else
                            reinterpret_cast<int16_t*>(data)[size_t(f) * channels + c] = s;
                    }
                }
                out.ReleaseBuffer(frames, 0);
            }
            if (!running) {
                running = SUCCEEDED(client.Start());
                if (!running)
                    return;
            }
            // The wait ends after 200 ms at the latest, so stopping is noticed even if the device
            // no longer signals.
            WaitForSingleObject(ready, 200);
        }
    }
};

WindowsOutput::WindowsOutput() = default;

WindowsOutput::~WindowsOutput() {
    Close();
}

bool WindowsOutput::Open(uint32_t rate, RenderFn render, void* user) {
    Close();
    auto wasapi = std::make_unique<Wasapi>();
    wasapi->render = render;
    wasapi->user = user;
    // The first event is manual-reset and stays set once Start has run; the second is auto-reset,
    // so each wait uses up one signal.
    wasapi->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wasapi->ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wasapi->started != nullptr && wasapi->ready != nullptr) {
        std::promise<bool> opened;
        std::future<bool> result = opened.get_future();
        Wasapi* self = wasapi.get();
        wasapi->thread = std::thread([self, &opened] { self->Run(opened); });
        if (result.get()) {
            wasapi_ = std::move(wasapi);
            return true;
        }
    }
    // Joins the failed thread and closes its events before waveOut is tried. Only waveOut gets the
    // requested rate; WASAPI keeps the mix rate, so callers must ask Rate().
    wasapi.reset();
    return waveOut_.Open(rate, render, user);
}

void WindowsOutput::Start() {
    if (wasapi_)
        SetEvent(wasapi_->started);
    else
        waveOut_.Start();
}

void WindowsOutput::Close() {
    wasapi_.reset();
    waveOut_.Close();
}

uint32_t WindowsOutput::BlockFrames() const {
    return wasapi_ ? wasapi_->periodFrames : waveOut_.BlockFrames();
}

uint32_t WindowsOutput::Rate() const {
    return wasapi_ ? wasapi_->rate : waveOut_.Rate();
}

} // namespace audio::detail
