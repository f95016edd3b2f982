// The whole load of a sound from any bytes: its WAV, its MP3 and each companion file are written
// beside each other, then a control loads them with SetURL on the offline device, plays a
// little, and may load them again carrying the cycle phase.

#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/fuzz/LoadInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kOutputDevice = 1;
constexpr DWORD kOutputRate = 44100;
constexpr size_t kPlayFrames = 1024; // past two slice ends of the seeds' sounds

// One folder per process, reused by every input: the system's temporary folder ($TMPDIR), so a
// tmpfs there keeps the file writes off the disk.
struct Folder {
    std::string path;
    std::string sound;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-load-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("SoundLoadFuzzer: mkdtemp");
            std::abort();
        }
        path = pattern;
        sound = path + "/T.wav";
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Folder* folder = nullptr;

void Put(const std::string& path, const std::optional<std::span<const uint8_t>>& bytes) {
    ::unlink(path.c_str());
    if (!bytes)
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes->data(), bytes->size()) != ssize_t(bytes->size())) {
        std::perror("SoundLoadFuzzer: cannot write a file of the input");
        std::abort();
    }
    ::close(fd);
}

// The sequencer and the display read the tables at the current step and the one after it: both
// stay inside the valid entries, whatever the files held.
void CheckSteps(const COrvexCtrl& c) {
    if (c.nGridSteps >= COrvexCtrl::kMapEntries || c.nSourceSlices >= COrvexCtrl::kMapEntries)
        std::abort();
    if (c.nCurrentStep.load() >= std::max<int>(c.nGridSteps, 1))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Folder made;
    folder = &made;
    // The controls' setting file stays in the folder, and out of the real home.
    setenv("XDG_DATA_HOME", (made.path + "/data").c_str(), 1);
    audio::SelectOutput(audio::OutputKind::Offline);
    if (!BASS_Init(kOutputDevice, kOutputRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "SoundLoadFuzzer: the offline device did not open\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::LoadInput input = fuzz::SplitLoadInput({data, size});
    const std::string base = folder->sound.substr(0, folder->sound.size() - 3);
    for (size_t k = 0; k < fuzz::kLoadFiles; ++k)
        Put(base + fuzz::kLoadExtensions[k], input.files[k]);

    const fuzz::LoadSettings& s = input.settings;
    const VARIANT_BOOL loop = (s.flags & fuzz::kLoop) ? framework::kVariantTrue : 0;
    auto ctrl = std::make_unique<COrvexCtrl>();
    ctrl->StartFraction = float(s.start) / 255.0f;
    ctrl->propSpeed = float(s.speed) / 64.0f;
    ctrl->nLoops = short(1 + (s.loops & 3));

    ctrl->SetURL(folder->sound, loop, 0);
    CheckSteps(*ctrl);
    if (s.flags & fuzz::kPlay) {
        ctrl->Play();
        static int16_t out[2 * kPlayFrames];
        audio::RenderOutput(out, kPlayFrames);
        CheckSteps(*ctrl);
    }
    if (s.flags & fuzz::kReloadMono) {
        ctrl->SetURL(folder->sound, loop, framework::kVariantTrue);
        CheckSteps(*ctrl);
    }
    return 0;
}
