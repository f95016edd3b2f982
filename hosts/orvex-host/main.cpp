// orvex-host: what a person runs. `play` (or `window`) practises with a sound in a window, `render`
// does the same headless in virtual time, `run` runs an automation script in virtual time,
// `inspect` checks a sound's companion files, `beatmap` drafts a sound's beat map from the
// recording, `register` and `unregister` enter the control module in the registry or remove it.

#include "hosts/orvex-host/BeatmapCommand.h"
#include "hosts/orvex-host/CompanionFilesCommand.h"
#include "hosts/orvex-host/ModuleRegistration.h"
#include "hosts/orvex-host/PracticeOptions.h"
#include "hosts/orvex-host/RenderCommand.h"
#include "hosts/orvex-host/ScriptRunner.h"
#include "hosts/orvex-host/TalasCommand.h"
#include "hosts/orvex-host/WindowModule.h"
#include "platform/shell/RegularFile.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker reads its suppressions from the program alone, not from the modules it loads:
// the control module's text goes through fontconfig, which loses a few hundred bytes once while
// loading its configuration (platform/gfx/FontMatch.cpp says why that stays).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

struct VerbUsage {
    const char* verb;
    const char* text;
};

constexpr VerbUsage kUsages[] = {
    {"run",
     "orvex-host run SCRIPT|-                    run an automation script in virtual time\n"},
    {"inspect", "orvex-host inspect SOUND [--loops N] [--beats N]\n"
                "                                                  read SOUND's companion files, "
                "print JSON\n"},
    {"play", "orvex-host play SOUND [options]            practise with SOUND in a window, with "
             "sound\n"},
    {"render", "orvex-host render SOUND [--seconds S] [--out FILE.wav] [--png FILE.png] "
               "[options]\n"
               "                                                  the same headless, in virtual "
               "time\n"},
    {"beatmap", "orvex-host beatmap SOUND --beats N [--tala NAME] [--cycles K]\n"
                "                   [--write] [--force] [--keep-unsure]\n"
                "                                                  draft SOUND's beat map, print "
                "JSON\n"},
    {"talas", "orvex-host talas                           the talas known, one a line\n"},
    {"register", "orvex-host register MODULE                 enter the control module in the "
                 "registry\n"},
    {"unregister", "orvex-host unregister MODULE               remove it from the registry\n"},
};

void PrintUsage(std::ostream& to) {
    const char* lead = "usage: ";
    for (const VerbUsage& usage : kUsages) {
        to << lead << usage.text;
        lead = "       ";
    }
}

bool Asked(const std::vector<std::string>& args, const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// `VERB --help`: the verb's usage on standard output; `play` and `window` tell their own. An
// unknown verb is a usage error.
int PrintVerbUsage(const std::string& verb) {
    for (const VerbUsage& usage : kUsages)
        if (verb == usage.verb) {
            std::cout << "usage: " << usage.text;
            if (verb == "render")
                std::cout << host::kPracticeOptionsUsage;
            return 0;
        }
    PrintUsage(std::cerr);
    return 2;
}

int RunScript(const std::string& path) {
    host::ScriptRunner runner(std::cout, std::cerr);
    int failures = 0;
    if (path == "-") {
        failures = runner.Run(std::cin);
    } else {
        std::string text;
        if (!shell::ReadRegularFile(path, text)) {
            std::cerr << "orvex-host: cannot read " << path << "\n";
            return 2;
        }
        std::istringstream file(text);
        failures = runner.Run(file);
    }
    return failures == 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] != "play" && args[0] != "window" && Asked(args, "--help"))
        return PrintVerbUsage(args[0]);
    if (args.size() == 2 && args[0] == "run")
        return RunScript(args[1]);
    if (!args.empty() && args[0] == "inspect")
        return host::RunInspect({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "render")
        return host::RunRender({args.begin() + 1, args.end()}, std::cout, std::cerr,
                               isatty(STDERR_FILENO) != 0);
    if (!args.empty() && args[0] == "talas")
        return host::RunTalas({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "beatmap")
        return host::RunBeatmap({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && (args[0] == "register" || args[0] == "unregister"))
        return host::RunRegister({args.begin() + 1, args.end()}, args[0] == "register", std::cout,
                                 std::cerr);
    // `window` is the verb's earlier name.
    if (!args.empty() && (args[0] == "play" || args[0] == "window"))
        return host::RunPlayFromModule({args.begin() + 1, args.end()}, std::cout, std::cerr);
    PrintUsage(std::cerr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run({argv + 1, argv + argc});
    } catch (const std::bad_alloc&) {
        std::cerr << "orvex-host: not enough memory\n";
        return 1;
    }
}
