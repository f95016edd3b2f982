#pragma once

#include "platform/audio/CaptureFile.h"
#include "platform/audio/Channel.h"
#include "platform/audio/DefaultOutput.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio::detail {

constexpr size_t kMaxChannels = 4096;
// The mixer renders in blocks of at most this many frames; its scratch is sized at init.
constexpr size_t kMaxBlockFrames = 4096;

// The process-wide engine behind the C API, in three files: its device lifecycle
// (EngineDevice.cpp), its channel API (EngineChannels.cpp) and its mixer with the heard-position
// clock (EngineMixer.cpp); beside them, the release of mapped pages already played, which never
// runs on the mixing thread (EnginePages.cpp).
//
// One lock of its own: the mixer holds it for one block, API calls hold it briefly, and nothing
// allocates or does I/O while holding it apart from BASS_Init and BASS_Free, when no mixer runs.
// Sync callbacks run with the lock held, so API calls made from them (on the thread that holds
// it) act at once without locking again: on the mixing thread an API call never waits. Those
// calls are marked "Mixing thread" below and in their files, and bass.h says which they are.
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
    // Joins: the API's glue is here (EngineChannels.cpp), the joins themselves in Join.cpp and
    // ChannelJoin.cpp.
    BOOL ChannelJump(DWORD handle, QWORD pos, const BASS_JOIN* join);
    BOOL ChannelGetJoinPosition(DWORD handle, BASS_JOINPOS* info);
    bool HandOverDecodedSound(HSTREAM stream, const char* wavPath, bool minimumRaised);

    void SelectOutput(OutputKind kind, const std::string& capturePath);
    size_t RenderOutput(int16_t* out, size_t frames);
    uint32_t OutputRate();

private:
    enum class Device { None, NoOutput, Default, Offline, Capture };

    // Takes the engine lock unless this thread holds it already (inside a sync callback).
    class Lock {
    public:
        explicit Lock(Engine& engine);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Engine& engine_;
        bool owns_;
    };
    // True on the thread that holds the lock: inside a sync callback, where a nested call must
    // neither lock again nor do what may not happen under the lock.
    static bool InsideCallback();

    Engine();
    Channel* Find(DWORD handle) const;
    void ReapFreed();
    void MixLocked(size_t frames);
    uint64_t HeardOutputFrame() const;
    bool BeginDeviceBlock();
    // The default device's render callback, in the sample form its output takes (the one its
    // RenderFn names is the one it is given).
    static void RenderDevice(void* self, int16_t* out, size_t frames);
    static void RenderDevice(void* self, float* left, float* right, size_t frames);
    void ReleasePlayedPages();
    // A real device's own thread mixes, so another one lets go of the played pages.
    void StartPageRelease();
    void StopPageRelease();

    std::mutex mutex_;
    std::mutex initMutex_; // orders BASS_Init and BASS_Free; never taken by the mixer

    // Where each stream reads a mapped sound; filled under the engine lock, used outside it.
    struct MappedReader {
        std::shared_ptr<const SampleStorage> storage;
        size_t sample = 0;
        size_t keepBehind = 0;
        size_t keepAhead = 0;
    };
    std::mutex pagesMutex_;                   // never taken by the mixer
    std::vector<MappedReader> mappedReaders_; // capacity kMaxChannels
    std::thread pageRelease_;
    std::mutex pageReleaseMutex_;
    std::condition_variable pageReleaseWake_;
    bool pageReleaseStop_ = false;

    // Guarded by initMutex_.
    OutputKind selected_ = OutputKind::Default;
    std::string capturePath_;
    DefaultOutput sdl_;
    CaptureFile capture_;

    // Guarded by mutex_.
    Device device_ = Device::None;
    uint64_t generation_ = 0;
    uint32_t outputRate_ = 0;
    DWORD maxVolume_ = 100;
    DWORD nextHandle_ = 1;           // never reset: a handle is never reused within the process
    std::vector<Channel*> channels_; // by handle, ascending; capacity kMaxChannels
    std::vector<Channel*> freed_;    // freed, deleted outside the lock; capacity kMaxChannels
    std::vector<float> mix_;         // one block, stereo
    uint64_t pagesReleasedAt_ = 0;   // the output frame of the last release of played pages
    bool mixing_ = false;
    uint64_t mixedFrames_ = 0;
    uint64_t lastBlockStart_ = 0;
    std::chrono::steady_clock::time_point lastBlockTime_{};
    uint32_t blockFrames_ = 0;
};

} // namespace audio::detail
