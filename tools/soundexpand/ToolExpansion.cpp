#include "tools/soundexpand/ToolExpansion.h"

#include "expand/StreamedExpansion.h"

namespace soundexpand {

std::string WavPathOf(const std::string& source) {
    // Sizes are unsigned, so a path under three characters would wrap the subtraction; "ab" gives
    // just "wav".
    return source.substr(0, source.size() < 3 ? 0 : source.size() - 3) + "wav";
}

expand::Outcome ExpandForTool(const std::string& source, std::string& printed) {
    expand::ExpansionStyle style;
    style.report = [&printed](const std::string& text) { printed += text; };
    style.sourceFailed = "Can't open the file; chan=%u\n";
    style.destinationExists = "File already exists\n";
    style.cannotSave = "Can't save the file\n";
    // Nothing loads the sound afterwards, so it need never be held whole.
    return expand::ExpandSoundInParts(source, WavPathOf(source), style);
}

} // namespace soundexpand
