/*
 * Plays rendered sound through waveOut from a small ring of blocks. Open prepares a paused device
 * with its blocks marked as handed back, Start launches the thread that fills and queues them, and
 * Close stops that thread before it frees what the thread and the driver use. The render callback
 * runs on that thread.
 */
#include "platform/audio/win/WaveOutOutput.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <thread>
#include <vector>

namespace audio::detail {
namespace {

constexpr WORD kStereo = 2;
constexpr size_t kBlocks = 4;
// About 20 ms a block at 48 kHz: four queued give the device 80 ms of slack.
constexpr uint32_t kBlockFrames = 1024;

} // namespace

// Kept behind a pointer so its address holds while the thread runs on it. Both vectors get their
// size in Open and must keep it, since the driver holds pointers into them.
struct WaveOutOutput::Device {
    HWAVEOUT out = nullptr;
    HANDLE done = nullptr; // set by the system as each block comes back
    std::vector<WAVEHDR> headers;
    std::vector<std::vector<int16_t>> blocks;
    std::thread thread;
    std::atomic<bool> stopping{false};
    RenderFn render = nullptr;
    void* user = nullptr;

    void Run() {
        while (!stopping.load(std::memory_order_acquire)) {
            for (WAVEHDR& header : headers) {
                if (!(header.dwFlags & WHDR_DONE) || stopping.load(std::memory_order_acquire))
                    continue;
                // Cleared before the write: cleared afterwards, it could wipe the mark of a block
                // that had already come back, which would then not be refilled.
                header.dwFlags &= ~DWORD(WHDR_DONE);
                render(user, reinterpret_cast<int16_t*>(header.lpData), kBlockFrames);
                waveOutWrite(out, &header, sizeof(WAVEHDR));
            }
            // The event resets itself and several returns can merge into one signal, so each wake
            // looks through all the headers. The timeout bounds the wait.
            WaitForSingleObject(done, 100);
        }
    }
};

WaveOutOutput::WaveOutOutput() = default;

WaveOutOutput::~WaveOutOutput() {
    Close();
}

bool WaveOutOutput::Open(uint32_t rate, RenderFn render, void* user) {
    Close();
    auto device = std::make_unique<Device>();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kStereo;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = kStereo * sizeof(int16_t);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    device->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (device->done == nullptr)
        return false;
    if (waveOutOpen(&device->out, WAVE_MAPPER, &format, DWORD_PTR(device->done), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(device->done);
        return false;
    }
    waveOutPause(device->out);
    device->render = render;
    device->user = user;
    device->blocks.assign(kBlocks, std::vector<int16_t>(size_t(kBlockFrames) * kStereo));
    device->headers.assign(kBlocks, WAVEHDR{});
    for (size_t i = 0; i < kBlocks; ++i) {
        WAVEHDR& header = device->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(device->blocks[i].data());
        // In bytes: 1024 frames of 2 samples of 2 bytes are 4096.
        header.dwBufferLength = DWORD(device->blocks[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(device->out, &header, sizeof(WAVEHDR));
        // As if handed back, so that the thread's first round fills every block.
        header.dwFlags |= WHDR_DONE;
    }
    rate_ = rate;
    blockFrames_ = kBlockFrames;
    device_ = std::move(device);
    return true;
}

void WaveOutOutput::Start() {
    if (!device_ || device_->thread.joinable())
        return;
    device_->thread = std::thread(&Device::Run, device_.get());
    waveOutRestart(device_->out);
}

// The order matters: the thread is joined first so it can queue nothing more, the reset then hands
// back blocks still queued, and only then can their headers be unprepared. It must not be called
// from the render callback, whose own thread is joined here.
void WaveOutOutput::Close() {
    if (!device_)
        return;
    device_->stopping.store(true, std::memory_order_release);
    SetEvent(device_->done);
    if (device_->thread.joinable())
        device_->thread.join();
    waveOutReset(device_->out);
    for (WAVEHDR& header : device_->headers)
        waveOutUnprepareHeader(device_->out, &header, sizeof(WAVEHDR));
    waveOutClose(device_->out);
    CloseHandle(device_->done);
    device_.reset();
}

} // namespace audio::detail
