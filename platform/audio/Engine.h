#pragma once

#include "platform/audio/CaptureFile.h"
#include "platform/audio/Channel.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SdlOutput.h"
#include "platform/audio/bass.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace audio::detail {

constexpr size_t kMaxChannels = 4096;
// The mixer renders in blocks of at most this many frames; its scratch is sized at init.
constexpr size_t kMaxBlockFrames = 4096;
// The rates a channel can be set to, in Hz.
constexpr int kMinChannelRate = 100;
constexpr int kMaxChannelRate = 1000000;

// The process-wide engine behind the C API. One lock of its own: the mixer holds it for one
// block, API calls hold it briefly, and nothing allocates or does I/O while holding it apart
// from BASS_Init and BASS_Free, when no mixer runs. Sync callbacks run with the lock held, so
// API calls made from them (on the thread that holds it) act at once without locking again.
class Engine {
public:
    static Engine& Instance();

    DWORD SetConfig(DWORD option, DWORD value);
    BOOL Init(int device, DWORD freq);
    BOOL Free();

    HSTREAM StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
    BOOL StreamFree(HSTREAM handle);
    BOOL MusicFree(HMUSIC handle);
    QWORD StreamGetLength(HSTREAM handle);

    BOOL ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
    float ChannelBytes2Seconds(DWORD handle, QWORD pos);
    QWORD ChannelSeconds2Bytes(DWORD handle, float seconds);
    QWORD ChannelGetPosition(DWORD handle);
    BOOL ChannelSetPosition(DWORD handle, QWORD pos);
    HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, DWORD user);
    BOOL ChannelRemoveSync(DWORD handle, HSYNC sync);
    DWORD ChannelIsActive(DWORD handle);
    BOOL ChannelPlay(DWORD handle, BOOL restart);
    BOOL ChannelPause(DWORD handle);
    BOOL ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
    BOOL ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time);
    BOOL ChannelSetFlags(DWORD handle, DWORD flags);
    DWORD ChannelGetData(DWORD handle, void* buffer, DWORD length);
    // Joins (EngineJoin.cpp).
    BOOL ChannelJump(DWORD handle, QWORD pos, const BASS_JOIN* join);
    BOOL ChannelGetJoinPosition(DWORD handle, BASS_JOINPOS* info);

    void SelectOutput(OutputKind kind, const std::string& capturePath);
    size_t RenderOutput(int16_t* out, size_t frames);
    uint32_t OutputRate();

private:
    enum class Device { None, NoOutput, Default, Offline, Capture };
    class Lock;

    Engine();
    Channel* Find(DWORD handle) const;
    void ReapFreed();
    void MixLocked(int16_t* out, size_t frames);
    uint64_t HeardOutputFrame() const;
    static void RenderDevice(void* self, int16_t* out, size_t frames);

    std::mutex mutex_;
    std::mutex initMutex_; // orders BASS_Init and BASS_Free; never taken by the mixer

    // Guarded by initMutex_.
    OutputKind selected_ = OutputKind::Default;
    std::string capturePath_;
    SdlOutput sdl_;
    CaptureFile capture_;

    // Guarded by mutex_.
    Device device_ = Device::None;
    uint64_t generation_ = 0;
    uint32_t outputRate_ = 0;
    DWORD maxVolume_ = 100;
    DWORD updatePeriod_ = 100;
    DWORD nextHandle_ = 1;           // never reset: a handle is never reused within the process
    std::vector<Channel*> channels_; // by handle, ascending; capacity kMaxChannels
    std::vector<Channel*> freed_;    // freed, deleted outside the lock; capacity kMaxChannels
    std::vector<float> mix_;         // one block, stereo
    bool mixing_ = false;
    uint64_t mixedFrames_ = 0;
    uint64_t lastBlockStart_ = 0;
    std::chrono::steady_clock::time_point lastBlockTime_{};
    uint32_t blockFrames_ = 0;
};

// The code of the last failure on the calling thread.
int LastError();

} // namespace audio::detail
