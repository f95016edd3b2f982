// `play` where there is no display to show its window on: SDL would fall back by itself to a
// driver that draws nowhere, and with a sound device the practice would go on for ever unseen.
// The window says so in one line, names `render` and ends.

#include "hosts/orvex-host/WindowHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string DemoSound(const std::string& name) {
    return std::string(ORVEX_DEMO_DIR) + "/" + name;
}

struct PlayOutcome {
    bool ended = false;
    int status = -1;
    std::string err;
};

// Runs `play` in a child process with `display` as DISPLAY (unset when null) and SDL's dummy
// sound, so that it has a device; a child still running after `seconds` is killed.
PlayOutcome PlayUnder(const char* display, int seconds) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
            ::unsetenv(name);
        if (display != nullptr)
            ::setenv("DISPLAY", display, 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::ostringstream out;
        std::ostringstream err;
        const int status = host::RunPlay({DemoSound("teentaal.wav")}, out, err);
        const std::string report = std::to_string(status) + "\n" + err.str();
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    PlayOutcome outcome;
    pollfd wait{pipeFds[0], POLLIN, 0};
    std::string report;
    char buffer[4096];
    while (::poll(&wait, 1, seconds * 1000) > 0) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            outcome.ended = true;
            break;
        }
        report.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const size_t newline = report.find('\n');
    if (outcome.ended && newline != std::string::npos) {
        outcome.status = std::atoi(report.substr(0, newline).c_str());
        outcome.err = report.substr(newline + 1);
    }
    return outcome;
}

TEST(PlayWithoutDisplay, SaysSoInOneLineNamingRenderAndEnds) {
    const struct {
        const char* name;
        const char* display;
    } kCases[] = {
        {"no display named", nullptr},
        {"a display that is not there", ":4095"},
    };
    const std::string line = "orvex-host play: no display to show the window on; orvex-host "
                             "render " +
                             DemoSound("teentaal.wav") +
                             " writes the practice to a WAV file instead\n";
    for (const auto& k : kCases) {
        const PlayOutcome outcome = PlayUnder(k.display, 20);
        ASSERT_TRUE(outcome.ended) << k.name << ": still playing after 20 s";
        EXPECT_EQ(outcome.status, 1) << k.name;
        EXPECT_EQ(outcome.err, line) << k.name;
    }
}

} // namespace
