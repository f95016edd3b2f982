// The practice window as a player meets it: keys and clicks sent to it while it runs under SDL's
// dummy display, what it sends to the sound device captured by SDL's disk driver, and what it
// prints. The heard sound of a time-coded recording tells where in the recording it plays.

#include "hosts/orvex-host/ModuleRegistration.h"
#include "hosts/orvex-host/WindowHost.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimeCodedSound.h"
#include "tests/support/WavWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

constexpr int kRate = 44100;

// One thing a player does, after waiting `afterMs` from the one before.
struct Gesture {
    int afterMs;
    SDL_Event event;
};

SDL_Event Key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event Click(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event Quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

struct Session {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<int16_t> heard; // stereo frames, interleaved
};

class PracticeWindowTest : public testsupport::IsolatedDataHome {
protected:
    void SetUp() override {
        IsolatedDataHome::SetUp();
        heardFile_ = dir_.File("heard.raw");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", heardFile_.c_str(), 1);
        std::ostringstream ignored;
        ASSERT_EQ(host::RunRegister({testsupport::kModuleFile}, true, ignored, ignored), 0);
    }

    // Runs `orvex-host play ARGS` while the gestures are made, then quits it.
    Session Play(const std::vector<std::string>& args, std::vector<Gesture> gestures) {
        gestures.push_back({300, Quit()});
        std::thread player([&gestures] {
            // Events wait in SDL's queue from its start on; the gaps between them are the
            // player's.
            while (SDL_WasInit(SDL_INIT_VIDEO) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (Gesture& gesture : gestures) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gesture.afterMs));
                SDL_PushEvent(&gesture.event);
            }
        });
        std::ostringstream out;
        std::ostringstream err;
        Session session;
        session.status = host::RunPlay(args, out, err);
        player.join();
        session.out = out.str();
        session.err = err.str();
        std::ifstream raw(heardFile_, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(raw), {}};
        session.heard.resize(bytes.size() / sizeof(int16_t));
        std::memcpy(session.heard.data(), bytes.data(), session.heard.size() * sizeof(int16_t));
        return session;
    }

    // The recording's frame heard first, or -1 when nothing was heard.
    static int64_t FirstHeardFrame(const Session& session) {
        for (size_t i = 0; i + 1 < session.heard.size(); i += 2)
            if (session.heard[i] != 0 || session.heard[i + 1] != 0)
                return testsupport::TimeCodeFrame(session.heard[i], session.heard[i + 1]);
        return -1;
    }

    static bool Printed(const Session& session, const std::string& line) {
        std::istringstream lines(session.out);
        for (std::string l; std::getline(lines, l);)
            if (l == line)
                return true;
        return false;
    }

    testsupport::TempDir dir_;
    std::string heardFile_;
};

// Where the sound starts is where the player chose: by --start, or by a click on the cycle and
// Enter. The cycle's settings that the window makes for each load must not undo the choice.
TEST_F(PracticeWindowTest, TheSoundStartsAtTheStartPointChosen) {
    constexpr int kBeats = 16;
    constexpr int64_t kBeat = 2205;
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, kBeats, kBeat);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<Gesture> gestures;
        int beat; // of the recording, heard first
        std::vector<std::string> printed;
    };
    // The cycle is 480 pixels wide: a click at 240 is its middle.
    const Case cases[] = {
        {"--start", {"--start", "0.25"}, {{0, Key(SDLK_SPACE)}}, 4, {"playing"}},
        {"a click and Enter",
         {},
         {{0, Click(240, 20)}, {100, Key(SDLK_RETURN)}, {100, Key(SDLK_SPACE)}},
         8,
         {"start 0.50", "sound " + sound + " at phase 0.50", "playing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {sound, "--exact", "--beats", std::to_string(kBeats)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Session session = Play(args, c.gestures);
        ASSERT_EQ(session.status, 0) << session.err;
        for (const std::string& line : c.printed)
            EXPECT_TRUE(Printed(session, line)) << line << " in:\n" << session.out;
        const int64_t first = FirstHeardFrame(session);
        EXPECT_EQ(first / kBeat, c.beat) << "first frame heard " << first;
        EXPECT_LT(first % kBeat, 64) << "first frame heard " << first;
    }
}

} // namespace
