// A real output device that runs at another rate than the one asked for. SDL's device calls are
// replaced in this test binary (the engine looks them up in the global scope, where the
// definitions this binary exports come before the library's): while a fake rate is set,
// "opening" gives a device of that rate whose blocks the test pulls itself, so what is heard
// and when is exact. Otherwise the calls go through to SDL.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/support/Signals.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr SDL_AudioDeviceID kFakeDevice = 0x7ffffff0;
constexpr Uint16 kFakeBlockFrames = 512;

// The device the hardware offers, and what the engine asked of it.
struct FakeDevice {
    int hardwareRate = 0; // 0: SDL's own functions
    int askedRate = 0;
    int allowedChanges = -1;
    bool refused = false; // the device cannot be opened
    SDL_AudioCallback callback = nullptr;
    void* user = nullptr;
};
FakeDevice fake;
// Closed on the engine's own thread when it puts the device to sleep.
std::atomic<int> fakeCloses{0};

template <typename F> F RealSdl(F, const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

#define EXPORTED __attribute__((visibility("default")))

extern "C" {

EXPORTED SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                               const SDL_AudioSpec* desired,
                                               SDL_AudioSpec* obtained, int allowedChanges) {
    if (fake.hardwareRate == 0)
        return RealSdl(&SDL_OpenAudioDevice, "SDL_OpenAudioDevice")(device, iscapture, desired,
                                                                    obtained, allowedChanges);
    if (fake.refused)
        return 0;
    fake.askedRate = desired->freq;
    fake.allowedChanges = allowedChanges;
    fake.callback = desired->callback;
    fake.user = desired->userdata;
    *obtained = *desired;
    obtained->samples = kFakeBlockFrames;
    // Without leave to change the rate SDL keeps the one asked for and converts behind it.
    if (allowedChanges & SDL_AUDIO_ALLOW_FREQUENCY_CHANGE)
        obtained->freq = fake.hardwareRate;
    return kFakeDevice;
}

EXPORTED void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause) {
    if (device != kFakeDevice)
        RealSdl(&SDL_PauseAudioDevice, "SDL_PauseAudioDevice")(device, pause);
}

EXPORTED void SDL_CloseAudioDevice(SDL_AudioDeviceID device) {
    if (device == kFakeDevice) {
        fake.callback = nullptr;
        fakeCloses.fetch_add(1, std::memory_order_release);
    } else
        RealSdl(&SDL_CloseAudioDevice, "SDL_CloseAudioDevice")(device);
}

} // extern "C"

namespace audiotest {
namespace {

class DeviceRate : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        BASS_Free();
        fake = FakeDevice{};
        fakeCloses = 0;
    }
    bool Start(int hardwareRate) {
        fake.hardwareRate = hardwareRate;
        audio::SelectOutput(audio::OutputKind::Default);
        return BASS_Init(1, kRate, 0, nullptr, nullptr) && BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    }
    // Pulls one block (the commands so far are taken), then a second and a bit of silence in
    // one block, so that no block is pulled while the device closes; true once it has closed.
    static bool PullUntilTheDeviceSleeps() {
        Pull(1);
        std::vector<int16_t> silence(2 * (fake.hardwareRate + kFakeBlockFrames));
        fake.callback(fake.user, reinterpret_cast<Uint8*>(silence.data()),
                      int(silence.size() * sizeof(int16_t)));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fakeCloses.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fakeCloses.load(std::memory_order_acquire) == 1;
    }
    // What the device's thread would do: pull the next blocks.
    static std::vector<int16_t> Pull(size_t blocks) {
        std::vector<int16_t> out(2 * kFakeBlockFrames * blocks);
        for (size_t b = 0; b < blocks; ++b)
            fake.callback(fake.user,
                          reinterpret_cast<Uint8*>(out.data() + 2 * kFakeBlockFrames * b),
                          int(kFakeBlockFrames * 2 * sizeof(int16_t)));
        return out;
    }
    HSTREAM Open(const std::vector<int16_t>& samples) {
        const std::string path = dir_.File("s" + std::to_string(files_++) + ".wav");
        testsupport::WriteWav(path, {}, samples);
        return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    }

    testsupport::TempDir dir_;
    int files_ = 0;
};

TEST_F(DeviceRate, TheDeviceIsOpenedAtItsOwnRateAndTheMixFollowsIt) {
    for (int hardwareRate : {44100, 48000, 32000}) {
        SCOPED_TRACE(hardwareRate);
        ASSERT_TRUE(Start(hardwareRate)) << BASS_ErrorGetCode();
        EXPECT_EQ(fake.askedRate, int(kRate));
        EXPECT_TRUE(fake.allowedChanges & SDL_AUDIO_ALLOW_FREQUENCY_CHANGE)
            << "otherwise SDL resamples behind the engine";
        EXPECT_EQ(audio::OutputRate(), uint32_t(hardwareRate));
        BASS_Free();
    }
}

// At the device's own 44100 Hz the copy is bit-exact; at 48000 Hz it is the engine's resampling
// of the sound: the same sine at the same pitch.
TEST_F(DeviceRate, WhatIsHeardIsTheSoundAtItsPitch) {
    ASSERT_TRUE(Start(44100));
    const std::vector<int16_t> timeCode = testsupport::TimeCode(20000, 2);
    BASS_ChannelPlay(Open(timeCode), FALSE);
    const std::vector<int16_t> copied = Pull(8);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), timeCode.begin()));
    BASS_Free();

    constexpr int kHardwareRate = 48000;
    constexpr double kHz = 441.0;
    constexpr double kAmplitude = 16000.0;
    ASSERT_TRUE(Start(kHardwareRate));
    BASS_ChannelPlay(Open(testsupport::Sine(20000, 2, kRate, kHz, kAmplitude)), FALSE);
    const std::vector<int16_t> heard = Pull(8);
    double worst = 0;
    for (size_t k = 2; k < heard.size() / 2; ++k) {
        const double want = kAmplitude * std::sin(2 * M_PI * kHz * double(k) / kHardwareRate);
        worst = std::max(worst, std::abs(heard[2 * k] - want));
    }
    EXPECT_LE(worst, 2.0);
}

// Positions and lengths are the sound's own bytes at 44100 Hz, whatever the device runs at.
TEST_F(DeviceRate, PositionsStayInTheSoundsOwnFormat) {
    constexpr int kHardwareRate = 48000;
    ASSERT_TRUE(Start(kHardwareRate));
    const HSTREAM s = Open(testsupport::TimeCode(kRate * 3, 2));
    EXPECT_EQ(BASS_StreamGetLength(s), QWORD(kRate) * 3 * 4);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(s, 1.0f), QWORD(kRate) * 4);
    BASS_ChannelPlay(s, FALSE);
    constexpr size_t kBlocks = kHardwareRate / kFakeBlockFrames; // about one second
    const std::vector<int16_t> out = Pull(kBlocks);
    const double ratio = double(kRate) / kHardwareRate;
    const size_t pulled = kBlocks * kFakeBlockFrames;
    // The last block handed over starts to play once the one before it has played out.
    const QWORD earliest = QWORD(double(pulled - 2 * kFakeBlockFrames) * ratio) * 4;
    const QWORD latest = QWORD(double(pulled - kFakeBlockFrames) * ratio + 1) * 4;
    const QWORD heard = BASS_ChannelGetPosition(s);
    EXPECT_GE(heard, earliest);
    EXPECT_LE(heard, latest);
    // The frame mixed last came from the source frame the time code names.
    const int64_t lastFrame = testsupport::TimeCodeFrame(out[out.size() - 2], out.back());
    EXPECT_NEAR(double(lastFrame), double(pulled - 1) * ratio, 2.0);
}

// Once a second of silence has gone out the device is closed; a play opens it again at the rate
// the mix runs at, without leave to change it, and what is heard then is what a device that
// never slept would have played.
TEST_F(DeviceRate, AnIdleDeviceSleepsAndWakesAtTheRateTheMixRunsAt) {
    constexpr int kHardwareRate = 48000;
    constexpr size_t kBlocks = 4;
    const std::vector<int16_t> sine = testsupport::Sine(20000, 2, kRate, 441.0, 16000.0);
    ASSERT_TRUE(Start(kHardwareRate));
    BASS_ChannelPlay(Open(sine), FALSE);
    const std::vector<int16_t> awake = Pull(kBlocks);
    BASS_Free();
    fakeCloses = 0;

    ASSERT_TRUE(Start(kHardwareRate));
    const HSTREAM s = Open(sine);
    ASSERT_TRUE(PullUntilTheDeviceSleeps()) << "the idle device is not closed";
    fake.askedRate = 0;
    fake.allowedChanges = -1;
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_NE(fake.callback, nullptr) << "the play does not open the device";
    EXPECT_EQ(fake.askedRate, kHardwareRate);
    EXPECT_EQ(fake.allowedChanges, 0);
    EXPECT_EQ(audio::OutputRate(), uint32_t(kHardwareRate));
    EXPECT_EQ(Pull(kBlocks), awake);
    // The heard position counts from the play, not from the silence before the sleep: as after
    // any play, the block handed over last starts to play once the one before it has played.
    const double ratio = double(kRate) / kHardwareRate;
    const QWORD heard = BASS_ChannelGetPosition(s);
    EXPECT_GE(heard, QWORD(double((kBlocks - 2) * kFakeBlockFrames) * ratio) * 4);
    EXPECT_LE(heard, QWORD(double((kBlocks - 1) * kFakeBlockFrames) * ratio + 1) * 4);
}

// A device that cannot be opened again after its sleep holds up no call: more calls than the
// mixer's queue holds act at once, and once it opens the play starts where they left it.
TEST_F(DeviceRate, ADeviceThatCannotBeOpenedAgainHoldsUpNoCall) {
    ASSERT_TRUE(Start(kRate));
    const HSTREAM s = Open(testsupport::TimeCode(kRate * 2, 2));
    ASSERT_TRUE(PullUntilTheDeviceSleeps()) << "the idle device is not closed";
    fake.refused = true;
    constexpr int kCalls = 1500;
    for (int i = 1; i <= kCalls; ++i)
        ASSERT_TRUE(BASS_ChannelSetPosition(s, QWORD(i) * 4)) << i;
    EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(kCalls) * 4);
    // A play with no device to be had fails as such, and leaves the channel stopped.
    EXPECT_FALSE(BASS_ChannelPlay(s, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    EXPECT_EQ(BASS_ChannelIsActive(s), DWORD(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(fake.callback, nullptr);

    fake.refused = false;
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_NE(fake.callback, nullptr) << "the play does not open the device";
    const std::vector<int16_t> heard = Pull(1);
    EXPECT_EQ(testsupport::TimeCodeFrame(heard[0], heard[1]), kCalls);
}

} // namespace
} // namespace audiotest
