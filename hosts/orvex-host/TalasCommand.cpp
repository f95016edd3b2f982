/*
 * Prints one line for each tala of the table, in table order, with its fields set apart by two
 * spaces.
 */
#include "hosts/orvex-host/TalasCommand.h"

#include "hosts/orvex-host/Talas.h"

namespace host {

namespace {
constexpr const char* kUsage = "usage: orvex-host talas   the talas known, one a line: name, "
                               "matras, vibhags, their marks, theka\n";
} // namespace

int RunTalas(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && args[0] == "--help") {
        out << kUsage;
        return 0;
    }
    // Any argument other than a lone --help is an error; usage then goes to err, so out stays
    // empty.
    if (!args.empty()) {
        err << "orvex-host talas: unexpected argument " << args[0] << "\n" << kUsage;
        return 2;
    }
    for (const Tala& tala : Talas())
        out << tala.name << "  " << tala.beats << "  " << VibhagText(tala) << "  "
            << MarksText(tala) << "  " << ThekaText(tala) << "\n";
    return 0;
}

} // namespace host
