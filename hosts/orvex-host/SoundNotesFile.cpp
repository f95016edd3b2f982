/*
 * Finds, reads and parses the small text file that lies beside a sound. The sound's path is turned
 * into the notes' path, the text is read under a size limit, and the parser goes through it line
 * by line. A line that does not read adds a problem and parsing goes on, so the result can hold
 * both values and problems.
 */
#include "hosts/orvex-host/SoundNotesFile.h"

#include "platform/shell/RegularFile.h"

namespace host {

namespace {

constexpr const char* kExtension = ".orvex";
// A notes file is a few lines; anything larger is not one.
constexpr size_t kMaxBytes = 64 * 1024;

// The carriage return is cut only at the end, so lines ending in CR LF read like the others.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

SoundNotes ParseSoundNotes(std::string_view text) {
    SoundNotes notes;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack its newline; then the rest of the text is dropped, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so the number matches the line in an
        // editor.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        const size_t space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : Trimmed(line.substr(space));
        const std::string where = "line " + std::to_string(number) + ": ";
        if (key == "tala") {
            // A repeated key replaces the earlier value, even when the later one is unknown and
            // leaves null.
            notes.tala = FindTala(value);
            if (notes.tala == nullptr)
                notes.problems.push_back(where + "no tala " + std::string(value));
        } else if (key == "sa") {
            notes.sa = ParseNote(value);
            if (!notes.sa)
                notes.problems.push_back(where + "sa takes a note, e.g. C#, not " +
                                         std::string(value));
        } else {
            notes.problems.push_back(where + "unknown key " + std::string(key));
        }
    }
    return notes;
}

std::string SoundNotesPath(const std::string& sound) {
    const size_t slash = sound.find_last_of('/');
    const size_t dot = sound.find_last_of('.');
    // A dot in a folder's name is no extension: "a.b/theka" becomes "a.b/theka.orvex", while
    // "a/theka.wav" becomes "a/theka.orvex".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? sound.substr(0, dot) : sound) + kExtension;
}

SoundNotes ReadSoundNotes(const std::string& sound) {
    std::string text;
    // One byte above the limit is asked for, so that a text of 65537 bytes can be told from one of
    // exactly 65536, which is still parsed.
    if (!shell::ReadRegularFile(SoundNotesPath(sound), text, kMaxBytes + 1))
        return {};
    if (text.size() > kMaxBytes)
        return {nullptr, std::nullopt, {"larger than a notes file"}};
    return ParseSoundNotes(text);
}

} // namespace host
