#pragma once

#include "platform/audio/CaptureFile.h"
#include "platform/audio/Channel.h"
#include "platform/audio/CommandQueue.h"
#include "platform/audio/DefaultOutput.h"
#include "platform/audio/EngineCommand.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"

#include <atomic>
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
// Host calls a real-time mixer has not applied yet; a host that gets this far ahead waits.
constexpr size_t kMaxPendingCommands = 1024;

// The process-wide engine behind the C API, in four files: its device lifecycle
// (EngineDevice.cpp), its channel API (EngineChannels.cpp), its mixer with the heard-position
// clock (EngineMixer.cpp) and the real-time mixer's side of the host calls (EngineCommands.cpp);
// beside them, the release of mapped pages already played and the bringing in of those about
// to be, which never run on the mixing thread (EnginePages.cpp).
//
// One lock of its own, which host calls take. With the offline and capture devices the host's
// RenderOutput mixes under it too, and sync callbacks run with it held, so API calls made from
// them act at once without locking again. With a real-time device (SDL's thread) the mixer never
// takes it: it owns the channels that play (live_), host calls reach them through a lock-free
// queue of commands it applies before each block, and it publishes what the host reads
// (positions, join positions, syncs, the block clock) once a block. API calls from its sync
// callbacks act at once on what it owns. Functions the mixer reaches are marked "Mixing
// thread" below and in their files, and bass.h says what each costs it.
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
    // True on a device's mixing thread while it mixes.
    static bool OnMixer();
    // Marks this thread as the device's mixing thread, inside the engine, for its lifetime.
    class MixerScope {
    public:
        MixerScope();
        ~MixerScope();
        MixerScope(const MixerScope&) = delete;
        MixerScope& operator=(const MixerScope&) = delete;
    };

    // --- The real-time mixer's side of host calls (EngineCommands.cpp) ---
    // Whether a call on `c` from this thread goes through the command queue.
    bool Posted(const Channel* c) const { return realtime_ && !OnMixer() && !c->IsDecode(); }
    // Host thread, under the lock: queues `command` and returns its sequence number.
    uint64_t Post(EngineCommand command);
    // Host thread: returns once the block being mixed, if any, has ended. A command posted
    // before is then applied before any callback runs again.
    void WaitForBlockEnd() const;
    // Host thread: returns once the mixer has applied command `seq` of `c` (or a second on, the
    // device having stalled).
    void WaitApplied(const Channel& c, uint64_t seq) const;
    // Host thread, under the lock: c's published state, with the position the host set and the
    // mixer has not applied yet over it; whether a move, a jump or a play or pause is pending
    // (c.host says what it set).
    void ReadHostView(const Channel& c, ChannelSnapshot& snapshot, bool& moved, bool& jumped,
                      bool& playingSet) const;
    // Host thread, under the lock: whether sync `sync` of `c` is set, as far as the host knows,
    // and how many syncs it has or will have.
    bool HostHasSync(Channel& c, HSYNC sync, size_t& syncs) const;
    // Mixing thread: no allocation, no I/O, no waiting. True when it took any command.
    bool ApplyCommands();
    void Apply(const EngineCommand& command);
    void PublishBlock(uint64_t blockStart, int64_t blockTime);
    template <typename Convert> void MixDeviceBlock(size_t frames, Convert convert);
    // Host thread, under the lock: the channels the mixer handed back, and (once the device has
    // stopped) every command it never applied.
    void TakeRetired();
    void DropCommands();

    Engine();
    Channel* Find(DWORD handle) const;
    void ReapFreed();
    // Whether any channel was mixed.
    bool MixLocked(size_t frames);
    uint64_t HeardOutputFrame() const;
    bool BeginDeviceBlock();
    // The default device's render callback, in the sample form its output takes (the one its
    // RenderFn names is the one it is given).
    static void RenderDevice(void* self, int16_t* out, size_t frames);
    static void RenderDevice(void* self, float* left, float* right, size_t frames);
    void ReleasePlayedPages();
    void NotePagesToKeep(const Channel& c);
    // A real device's own thread mixes, so another one lets go of the played pages; it also
    // puts the device to sleep once nothing has played for a while, and waits for it to wake.
    void StartPageRelease();
    void StopPageRelease();
    // A device kept running with nothing to play wakes a core at every period: the default
    // device is closed once nothing has played and no host call has come for a while, and the
    // next host call that reaches the mixer opens it again before it is posted. The mix and its
    // clock go on from where they stopped, at the same rate.
    // Off the mixing thread, called without the lock (it takes it): true when the device is
    // asleep (now or already).
    bool SleepIdleDevice();
    // Host thread, under the lock.
    void WakeDevice();
    // Host thread, under the lock, while the device sleeps because it could not be opened
    // again: no mixer runs (its thread has stopped), so what was posted is applied here as the
    // mixer would before its next block, and what it freed is handed back. Nothing waits for a
    // mixer that cannot come, and once the device opens the mixer finds everything so.
    void ApplyWhileAsleep();

    std::mutex mutex_;
    std::mutex initMutex_; // orders BASS_Init and BASS_Free; never taken by the mixer

    // A part of a mapped sound that a stream reads now or may read next; filled under the engine
    // lock, used outside it.
    struct KeptPages {
        std::shared_ptr<const SampleStorage> storage;
        size_t from = 0; // samples [from, to)
        size_t to = 0;
    };
    std::mutex pagesMutex_;            // never taken by the mixer
    std::vector<KeptPages> keptPages_; // reserved for one a stream, grown by the page thread
    std::thread pageRelease_;
    std::mutex pageReleaseMutex_;
    std::condition_variable pageReleaseWake_;
    bool pageReleaseStop_ = false;

    // Guarded by initMutex_.
    OutputKind selected_ = OutputKind::Default;
    std::string capturePath_;
    DefaultOutput sdl_;
    CaptureFile capture_;

    // The real-time mixer's: set while no device runs, read by the mixer and the host.
    bool realtime_ = false;
    CommandQueue<EngineCommand, kMaxPendingCommands> commands_; // host -> mixer
    CommandQueue<Channel*, kMaxChannels> retired_;              // mixer -> host
    uint64_t posted_ = 0; // the last command posted; guarded by mutex_
    // The last command the mixer has taken off the queue, of any channel.
    std::atomic<uint64_t> takenThrough_{0};
    // Handed back, but commands posted before it came back may still wait in the queue (a
    // callback freed it while the host was posting): deleted once the mixer has taken them.
    struct Returned {
        Channel* channel;
        uint64_t lastPosted;
    };
    std::vector<Returned> returned_; // guarded by mutex_; capacity kMaxChannels
    // Odd while the mixer is inside a block (applying commands, mixing, publishing).
    std::atomic<uint64_t> blockSeq_{0};
    // Mixer only.
    std::vector<Channel*> live_;     // the channels it mixes, by handle; capacity kMaxChannels
    std::vector<Channel*> retiring_; // freed by it, not yet handed back; capacity kMaxChannels
    // The block clock, published by the mixer once a block: a sequence count, odd while it is
    // written, the first output frame of the block and when the device asked for it.
    std::atomic<uint64_t> clockSeq_{0};
    std::atomic<uint64_t> clockBlockStart_{0};
    std::atomic<int64_t> clockBlockTime_{0};
    std::atomic<uint64_t> clockMixed_{0}; // output frames mixed by the block's end
    // Written by the mixer (and while the device is closed): output frames mixed since a block
    // last took a command, played a channel or handed one back.
    std::atomic<uint64_t> idleFrames_{0};
    // The default device's sleep: set under mutex_ (asleep also under pageReleaseMutex_, which
    // its keeper waits on). No host call wakes the device once Free has begun to close it.
    std::atomic<bool> deviceAsleep_{false};
    bool deviceClosing_ = false;
    std::mutex deviceMutex_; // taken after mutex_: the device's closing and opening again

    // Guarded by mutex_; with a real-time device channels_ is the host's table of every
    // stream, and mix_ and mixing_ are the mixer's own. device_, generation_ and outputRate_
    // change only while no device runs.
    Device device_ = Device::None;
    uint64_t generation_ = 0;
    uint32_t outputRate_ = 0;
    std::atomic<DWORD> maxVolume_{100};
    // Never reset: a handle is never reused within the process. Callbacks of a real-time
    // mixer take handles for their syncs while the host takes them for its own.
    std::atomic<DWORD> nextHandle_{1};
    std::vector<Channel*> channels_; // by handle, ascending; capacity kMaxChannels
    std::vector<Channel*> freed_;    // freed, deleted outside the lock; capacity kMaxChannels
    std::vector<float> mix_;         // one block, stereo
    uint64_t pagesReleasedAt_ = 0;   // the output frame of the last release of played pages
    bool mixing_ = false;
    bool startedWhileMixing_ = false;      // a callback started a channel during the walk
    std::atomic<uint64_t> mixedFrames_{0}; // written by whichever thread mixes
    uint32_t blockFrames_ = 0;
};

} // namespace audio::detail
