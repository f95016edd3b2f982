#include "hosts/orvex-host/InputFiles.h"

#include <filesystem>
#include <initializer_list>
#include <sys/stat.h>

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
    struct stat written {};
    const bool exists = ::stat(output.c_str(), &written) == 0;
    const std::string place = PlaceOf(output);
    for (const std::string& input : inputs) {
        if (input.empty())
            continue;
        struct stat read {};
        if (exists && ::stat(input.c_str(), &read) == 0) {
            if (read.st_dev == written.st_dev && read.st_ino == written.st_ino)
                return input;
        } else if (PlaceOf(input) == place) {
            return input;
        }
    }
    return {};
}

} // namespace host
