/*
 * Reads and writes note names and works out key changes between them in cents. ParseNote turns
 * text into a pitch class with an optional octave, CentsBetween turns two notes into a key change,
 * and SaName and SaText turn a key change back into a name. Semitones wrap at twelve throughout.
 */
#include "hosts/orvex-host/SaNote.h"

#include <array>
#include <cctype>
#include <cmath>

namespace host {

namespace {

constexpr int kSemitones = 12;
constexpr int kSemitoneCents = 100;
constexpr int kMaxOctave = 9;
constexpr std::array<const char*, kSemitones> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G

// Rounds down where plain division rounds towards zero; `b` must be positive. FloorDiv(-1, 12) is
// -((1 + 11) / 12) = -1, so Cb lands an octave lower.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int Modulo(int a, int b) {
    return ((a % b) + b) % b;
}

} // namespace

std::optional<Note> ParseNote(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = kLetterSemitones[size_t(letter - 'A')];
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
        semitone += text[0] == '#' ? 1 : -1;
        text.remove_prefix(1);
    }
    Note note{Modulo(semitone, kSemitones), std::nullopt};
    if (text.empty())
        return note;
    if (text.size() != 1 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    int octave = text[0] - '0';
    // B#3 is C4, Cb4 is B3: the octave follows the pitch.
    octave += FloorDiv(semitone, kSemitones);
    // Checked after the shift, so Cb0 (-1) and B#9 (10) are refused.
    if (octave < 0 || octave > kMaxOctave)
        return std::nullopt;
    note.octave = octave;
    return note;
}

std::string NoteName(int semitone) {
    return kNames[size_t(Modulo(semitone, kSemitones))];
}

int CentsBetween(const Note& recorded, const Note& wanted) {
    if (recorded.octave && wanted.octave)
        return ((*wanted.octave - *recorded.octave) * kSemitones + wanted.semitone -
                recorded.semitone) *
               kSemitoneCents;
    // Modulo gives 0 to 11, and anything above 6 goes down instead: C to A is 9, so -3, or -300
    // cents. Exactly 6 stays up.
    int semitones = Modulo(wanted.semitone - recorded.semitone, kSemitones);
    if (semitones > kSemitones / 2)
        semitones -= kSemitones;
    return semitones * kSemitoneCents;
}

std::string SaName(const Note& recorded, int keyCents) {
    const int nearest = int(std::lround(double(keyCents) / kSemitoneCents));
    return NoteName(recorded.semitone + nearest);
}

std::string SaText(const Note& recorded, int keyCents) {
    // Halves round away from zero: 150 cents from C gives 2 semitones and -50 off, "Sa D -50
    // cents".
    const int nearest = int(std::lround(double(keyCents) / kSemitoneCents));
    const int off = keyCents - nearest * kSemitoneCents;
    const std::string name = "Sa " + SaName(recorded, keyCents);
    if (off == 0)
        return name + " (" + (keyCents > 0 ? "+" : "") + std::to_string(keyCents) + " cents)";
    return name + " " + (off > 0 ? "+" : "") + std::to_string(off) + " cents";
}

} // namespace host
