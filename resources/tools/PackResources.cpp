// Packs the module's resources into a C++ source that puts them in the module's resource
// section. Every description is checked first: a resource that would not load fails the build.
//
//   PackResources OUT.cpp --strings FILE --typelib ID FILE --dialog ID FILE --version ID FILE
//                 --registration ID FILE --toolbox-bitmap ID

#include "platform/com/TypeLib.h"
#include "platform/framework/DialogTemplate.h"
#include "platform/shell/ModuleResources.h"
#include "resources/tools/ToolboxBitmap.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using shell::Resource;
using shell::ResourceType;

// The characters are copied one to one with no terminating zero, so a resource is exactly as long
// as its text.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// False means only that the file would not open, with text left as it was; an empty file succeeds
// with empty text. Binary mode keeps carriage returns, which Entries then treats as blanks around
// an entry.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream all;
    all << file.rdbuf();
    text = all.str();
    return true;
}

// The whole word must be a decimal int32_t: a leading minus is accepted, a plus or a blank is not.
// The second test refuses "12a", where parsing stops at the a; a number out of range comes back as
// an error in ec.
bool Number(const std::string& word, int32_t& value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// Lines of `ID "text"` or `NAME "text"`; comments start with #.
bool Entries(const std::string& text, std::vector<std::pair<std::string, std::string>>& out,
             std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const size_t space = line.find_first_of(" \t", first);
        const size_t open = line.find('"', first);
        // Taking the last quote lets the text hold quotes without escapes: 7 "a "b" c" yields a
        // "b" c.
        const size_t close = line.rfind('"');
        // A lone quote is found by both searches, so close equals open and the line is refused. An
        // empty text, with close one past open, passes.
        if (space == std::string::npos || open == std::string::npos || close <= open ||
            line.find_first_not_of(" \t\r", close + 1) != std::string::npos) {
            error = "line " + std::to_string(number) + ": write KEY \"text\"";
            return false;
        }
        out.emplace_back(line.substr(first, space - first),
                         line.substr(open + 1, close - open - 1));
    }
    return true;
}

int Fail(const std::string& what) {
    std::cerr << "PackResources: " << what << "\n";
    return 1;
}

} // namespace

// Every input is read and checked before OUT.cpp is opened, so a bad argument or description
// leaves an earlier output as it was. Resources are collected in command-line order, and strings
// in the order of their file.
int main(int argc, char** argv) {
    if (argc < 2)
        return Fail("usage: PackResources OUT.cpp --strings FILE --typelib ID FILE ...");
    const std::string out = argv[1];
    std::vector<Resource> resources;
    // Branches step i over the values they take; an option whose values are missing matches no
    // branch and ends as an unexpected argument.
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        std::string text;
        std::string error;
        int32_t id = 0;
        if (option == "--strings" && i + 1 < argc) {
            const std::string path = argv[++i];
            std::vector<std::pair<std::string, std::string>> entries;
            if (!ReadFile(path, text) || !Entries(text, entries, error))
                return Fail(path + ": " + (error.empty() ? "cannot read" : error));
            for (const auto& [key, value] : entries) {
                if (!Number(key, id))
                    return Fail(path + ": '" + key + "' is no string id");
                resources.push_back({ResourceType::String, id, Bytes(value)});
            }
        } else if (option == "--toolbox-bitmap" && i + 1 < argc) {
            if (!Number(argv[++i], id))
                return Fail("--toolbox-bitmap takes an id");
            resources.push_back({ResourceType::Bitmap, id, resources::DrawToolboxBitmap()});
        } else if ((option == "--typelib" || option == "--dialog" || option == "--version" ||
                    option == "--registration") &&
                   i + 2 < argc) {
            if (!Number(argv[++i], id))
                return Fail(option + " takes an id");
            const std::string path = argv[++i];
            if (!ReadFile(path, text))
                return Fail("cannot read " + path);
            ResourceType type = ResourceType::Registration;
            if (option == "--typelib") {
                type = ResourceType::TypeLib;
                if (!com::ParseTypeLibrary(text, error))
                    return Fail(path + ": " + error);
            } else if (option == "--dialog") {
                type = ResourceType::Dialog;
                if (!framework::ParseDialogTemplate(text, error))
                    return Fail(path + ": " + error);
            } else if (option == "--version") {
                type = ResourceType::Version;
                std::vector<std::pair<std::string, std::string>> entries;
                if (!Entries(text, entries, error))
                    return Fail(path + ": " + error);
            }
            // The text is packed as it was read: the parses above only check it, and registration
            // text gets no such check.
            resources.push_back({type, id, Bytes(text)});
        } else {
            return Fail("unexpected argument " + option);
        }
    }

    const std::vector<uint8_t> container = shell::PackResources(resources);
    std::ostringstream source;
    // Nothing in the generated source refers to the static array, so the used attribute is needed
    // to keep the compiler from discarding it.
    source << "// Made by resources/tools/PackResources from the files in resources/.\n"
           << "__attribute__((section(\"" << shell::kResourceSection << "\"), used))\n"
           << "static const unsigned char kModuleResources[" << container.size() << "] = {";
    // The cast matters because a uint8_t would be streamed as a character, not as a number.
    for (size_t k = 0; k < container.size(); ++k)
        source << (k % 16 == 0 ? "\n    " : " ") << unsigned(container[k]) << ",";
    source << "\n};\n";
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << source.str();
    // Closing flushes what is still buffered, so a late write error shows in the stream's state
    // before the test below. A file that never opened fails the same test.
    file.close();
    return file ? 0 : Fail("cannot write " + out);
}
