// The verbs the Windows build of the program does not have: the practice window is an SDL
// module of the Linux build, and drafting a beat map reads its sound through libsndfile. Each
// says so plainly and names what there is instead.
#include "hosts/orvex-host/BeatmapCommand.h"
#include "hosts/orvex-host/WindowModule.h"

#include <ostream>

namespace host {

int RunPlayFromModule(const std::vector<std::string>& /*args*/, std::ostream& /*out*/,
                      std::ostream& err) {
    err << "orvex-host: play is not available on Windows; render writes the same practice to a "
           "file\n";
    return 1;
}

int RunBeatmap(const std::vector<std::string>& /*args*/, std::ostream& /*out*/, std::ostream& err) {
    err << "orvex-host: beatmap is not available on Windows\n";
    return 1;
}

} // namespace host
