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
        // SDL's event queue, made before the player's thread starts: the window's own start of
        // SDL finds it there, and the thread pushes into a queue it has seen made.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            return {};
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

std::vector<std::string> StatusLinesPrinted(const Session& session) {
    std::vector<std::string> lines;
    std::istringstream printed(session.out);
    for (std::string line; std::getline(printed, line);)
        if (line.rfind("matra ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// The line printed for matra `matra`, the first from `from` on; "" when there is none.
std::string LineOfMatra(const std::vector<std::string>& lines, int matra, size_t from = 0) {
    const std::string lead = "matra " + std::to_string(matra) + " ";
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(lead, 0) == 0)
            return lines[i];
    return {};
}

// The status names the bol of the slice heard: the variation plays slices 0 3 1 2 at matras
// 5 to 8, dha dha dhin dhin, where the theka has dha dhin dhin dha.
TEST_F(PracticeWindowTest, TheStatusNamesTheBolOfTheSliceHeard) {
    const Session session = Play({std::string(ORVEX_DEMO_DIR) + "/teentaal-variation.wav",
                                  "--print-status", "--speed", "0.5"},
                                 {{0, Key(SDLK_SPACE)}, {4000, Key(SDLK_SPACE)}});
    ASSERT_EQ(session.status, 0) << session.err;
    const std::vector<std::string> lines = StatusLinesPrinted(session);
    const char* const bols[] = {"dha", "dha", "dhin", "dhin"};
    for (int matra = 5; matra <= 8; ++matra) {
        const std::string line = LineOfMatra(lines, matra);
        EXPECT_EQ(line.substr(0, line.find(" bpm ")),
                  "matra " + std::to_string(matra) + " bol " + bols[matra - 5] + " tempo 200.0 %")
            << session.out;
    }
}

// Past the slice order's cap the tempo heard is shown, with the cap.
TEST_F(PracticeWindowTest, PastTheCapTheTempoHeardIsShownAndSaidToBeCapped) {
    const Session session = Play({std::string(ORVEX_DEMO_DIR) + "/teentaal-variation.wav",
                                  "--print-status", "--speed", "2.05"},
                                 {{0, Key(SDLK_SPACE)}, {400, Key(SDLK_SPACE)}});
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_EQ(LineOfMatra(StatusLinesPrinted(session), 1),
              // The demo's notes beside the sound give its Sa.
              "matra 1 bol dha tempo 50.0 % bpm 40.0 key 0 capped sa C#")
        << session.out;
}

// A sound without a beat map plays at its own tempo: the window says so, the tempo keys say
// they cannot change it, and the status shows no tempo that is not heard.
TEST_F(PracticeWindowTest, ASoundWithoutABeatMapIsSaidToPlayAtItsOwnTempo) {
    const std::string sound = dir_.File("own.wav");
    testsupport::WriteWav(sound, {}, testsupport::Sine(kRate, 2, kRate, 220.0, 8000.0));
    const Session session =
        Play({sound, "--print-status", "--ramp", "5/1"},
             {{0, Key(SDLK_SPACE)}, {100, Key(SDLK_DOWN)}, {100, Key(SDLK_UP)}});
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_TRUE(Printed(session, sound +
                                     " has no beat map: it plays at its own tempo; orvex-host "
                                     "beatmap " +
                                     sound + " --beats N drafts one"))
        << session.out;
    EXPECT_TRUE(Printed(session, "tempo fixed: no beat map")) << session.out;
    EXPECT_TRUE(Printed(session, "ramp: tempo fixed: no beat map")) << session.out;
    EXPECT_FALSE(Printed(session, "speed 1.05")) << session.out;
    const std::vector<std::string> lines = StatusLinesPrinted(session);
    ASSERT_FALSE(lines.empty()) << session.out;
    for (const std::string& line : lines)
        EXPECT_NE(line.find(" bol - tempo 100.0 % bpm 0.0 key 0 no beat map"), std::string::npos)
            << line;
}

// The ramp's new tempo is shown from the beat it is heard on, sam, not from the beat before,
// when the host sets it.
TEST_F(PracticeWindowTest, TheRampsNewTempoIsShownFromSam) {
    constexpr int kBeats = 4;
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, kBeats, kRate / 4);
    const Session session = Play(
        {sound, "--beats", std::to_string(kBeats), "--ramp", "10/1", "--print-status", "--exact"},
        {{0, Key(SDLK_SPACE)}, {2000, Key(SDLK_SPACE)}});
    ASSERT_EQ(session.status, 0) << session.err;
    const std::vector<std::string> lines = StatusLinesPrinted(session);
    size_t last = 0;
    while (last < lines.size() && lines[last].rfind("matra 4 ", 0) != 0)
        ++last;
    ASSERT_LT(last + 1, lines.size()) << session.out;
    EXPECT_EQ(lines[last].substr(0, lines[last].find(" bpm ")), "matra 4 bol - tempo 100.0 %");
    EXPECT_NE(lines[last].find(" ramp 100 %"), std::string::npos) << lines[last];
    EXPECT_EQ(lines[last + 1].substr(0, lines[last + 1].find(" bpm ")),
              "matra 1 bol - tempo 110.0 %");
    EXPECT_NE(lines[last + 1].find(" ramp 110 %"), std::string::npos) << lines[last + 1];
}

} // namespace
