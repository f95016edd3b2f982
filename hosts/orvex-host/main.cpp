// orvex-host: what a person runs. `window` practises with a sound in a window, `run` runs an
// automation script in virtual time, `inspect` checks a sound's companion files, `beatmap`
// drafts a sound's beat map from the recording.

#include "hosts/orvex-host/BeatmapCommand.h"
#include "hosts/orvex-host/CompanionFilesCommand.h"
#include "hosts/orvex-host/ScriptRunner.h"
#include "hosts/orvex-host/WindowHost.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: orvex-host run SCRIPT|-                    run an automation script in virtual time\n"
    "       orvex-host inspect SOUND [--loops N] [--beats N]\n"
    "                                                  read SOUND's companion files, print JSON\n"
    "       orvex-host beatmap SOUND --beats N [--cycles K] [--write] [--force]\n"
    "                                                  draft SOUND's beat map, print JSON\n"
    "       orvex-host window SOUND [--speed F] [--size WxH]\n"
    "                                                  practise with SOUND in a window, with "
    "sound\n";

int RunScript(const std::string& path) {
    host::ScriptRunner runner(std::cout, std::cerr);
    int failures = 0;
    if (path == "-") {
        failures = runner.Run(std::cin);
    } else {
        std::ifstream file(path);
        if (!file) {
            std::cerr << "orvex-host: cannot read " << path << "\n";
            return 2;
        }
        failures = runner.Run(file);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "run")
        return RunScript(args[1]);
    if (!args.empty() && args[0] == "inspect")
        return host::RunInspect({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "beatmap")
        return host::RunBeatmap({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "window")
        return host::RunWindow({args.begin() + 1, args.end()}, std::cerr);
    std::cerr << kUsage;
    return 2;
}
