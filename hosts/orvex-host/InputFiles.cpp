#include "hosts/orvex-host/InputFiles.h"

#include <filesystem>
#include <initializer_list>

namespace host {

namespace {

// The place a name stands for: its folder resolved, links and all, with its last name; so two
// spellings of a file not there yet compare equal.
std::string PlaceOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal().string()
                 : place.string();
}

} // namespace

std::string InputAt(const std::string& output, const std::vector<std::string>& inputs) {
    std::error_code error;
    const bool exists = std::filesystem::exists(output, error);
    const std::string place = PlaceOf(output);
    for (const std::string& input : inputs) {
        if (input.empty())
            continue;
        // Two files that exist are one when the system says so (the same device and inode, the
        // same volume and file index): the C runtime's stat on Windows gives no inode.
        if (exists && std::filesystem::exists(input, error)) {
            if (std::filesystem::equivalent(input, output, error))
                return input;
        } else if (PlaceOf(input) == place) {
            return input;
        }
    }
    return {};
}

} // namespace host
