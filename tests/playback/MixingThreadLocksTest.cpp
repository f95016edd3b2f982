// A control plays on a real mixing thread (SDL's dummy driver) while the host changes its
// speed, key, volume and position every few milliseconds: the mixing thread must take no lock
// of ours. Every lock and wait of the threads library is counted here, on the thread the
// control's sync callbacks run on, when the caller is our code (the test, our libraries, or the
// C++ library on our behalf) rather than SDL's own, which locks around its device callback.

#include "tests/playback/PlaybackFixture.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

std::atomic<pthread_t> mixingThread{};
std::atomic<bool> mixingThreadKnown{false};
std::atomic<int> oursOnMixingThread{0};
std::atomic<int> othersOnMixingThread{0};

// Whether the code at `address` is ours: this program, our libraries, or the C++ library.
bool IsOurs(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return true; // code without a file: nothing SDL would run
    static const void* self = [] {
        Dl_info main{};
        dladdr(reinterpret_cast<const void*>(&IsOurs), &main);
        return main.dli_fbase;
    }();
    const char* name = std::strrchr(info.dli_fname, '/');
    name = name ? name + 1 : info.dli_fname;
    return info.dli_fbase == self || std::strncmp(name, "liborvex", 8) == 0 ||
           std::strncmp(name, "orvex", 5) == 0 || std::strncmp(name, "libstdc++", 9) == 0;
}

void Count(const void* caller) {
    if (!mixingThreadKnown.load(std::memory_order_acquire) ||
        !pthread_equal(pthread_self(), mixingThread.load(std::memory_order_relaxed)))
        return;
    (IsOurs(caller) ? oursOnMixingThread : othersOnMixingThread).fetch_add(1);
}

template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The threads library's own functions, counted and passed on.
extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    static const auto next = Next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    Count(__builtin_return_address(0));
    return next(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    static const auto next = Next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    Count(__builtin_return_address(0));
    return next(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
    static const auto next =
        Next<int (*)(pthread_mutex_t*, const struct timespec*)>("pthread_mutex_timedlock");
    Count(__builtin_return_address(0));
    return next(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    static const auto next = Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    Count(__builtin_return_address(0));
    return next(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    static const auto next = Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    Count(__builtin_return_address(0));
    return next(l);
}
int pthread_spin_lock(pthread_spinlock_t* l) {
    static const auto next = Next<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    Count(__builtin_return_address(0));
    return next(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    static const auto next = Next<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    Count(__builtin_return_address(0));
    return next(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    static const auto next =
        Next<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(
            "pthread_cond_timedwait");
    Count(__builtin_return_address(0));
    return next(c, m, t);
}
int sem_wait(sem_t* s) {
    static const auto next = Next<int (*)(sem_t*)>("sem_wait");
    Count(__builtin_return_address(0));
    return next(s);
}
}

namespace playbacktest {
namespace {

using namespace std::chrono_literals;

// Tells which thread mixes: the first callback of the control's stream runs on it.
void NoteMixingThread(HSYNC, DWORD, DWORD, DWORD) {
    if (!mixingThreadKnown.load(std::memory_order_relaxed)) {
        mixingThread.store(pthread_self(), std::memory_order_relaxed);
        mixingThreadKnown.store(true, std::memory_order_release);
    }
}

using MixingThreadLocks = RealDeviceTest;

TEST_F(MixingThreadLocks, NoneWhileTheHostWorksAPlayingControl) {
    constexpr int64_t kBeat = 2205; // 50 ms
    constexpr int kBeats = 16;
    const std::string sound = Sound("locks.wav", kBeats * kBeat);
    BeatMap(sound, EvenBeats(kBeats));
    auto c = NewControl();
    ASSERT_NE(audio::OutputRate(), 0u) << "the dummy device is open";
    c->propSpeed = 1.0f;
    ASSERT_EQ(c->SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
    ASSERT_NE(BASS_ChannelSetSync(c->m_channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0,
                                  &NoteMixingThread, 0),
              0u);
    c->Play();

    const float speeds[] = {0.5f, 1.25f, 0.75f, 1.5f, 1.0f};
    const LONG keys[] = {0, 300, -700, 1200, -100};
    const short volumes[] = {256, 100, 0, 200};
    int steps = 0;
    uint16_t lastStep = c->nCurrentStep.load();
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        switch (round % 4) {
        case 0:
            ASSERT_TRUE(
                c->PutProperty("propSpeed", framework::Variant::Float(speeds[round % 5])).Ok());
            c->SetRate(speeds[round % 5] < 1.0f ? 0.75f : 1.0f);
            break;
        case 1:
            ASSERT_TRUE(
                c->PutProperty("nTransposeCents", framework::Variant::Long(keys[round % 5])).Ok());
            break;
        case 2:
            c->SetVolume(volumes[round % 4]);
            break;
        default:
            // Back to where the sound is heard, a block or so behind the mixer, now and then:
            // moving it more often would keep the reader from ever reaching its step's end.
            if (round % 16 == 3)
                c->SetTime(c->GetTime());
            break;
        }
        std::this_thread::sleep_for(3ms);
        const uint16_t now = c->nCurrentStep.load();
        steps += now != lastStep;
        lastStep = now;
    }
    c->Stop();
    ASSERT_TRUE(mixingThreadKnown.load()) << "a callback ran on the mixing thread";
    EXPECT_GT(steps, 20) << "the mixer stepped the slices all along";
    EXPECT_EQ(oursOnMixingThread.load(), 0) << "locks or waits of ours on the mixing thread";
}

} // namespace
} // namespace playbacktest
