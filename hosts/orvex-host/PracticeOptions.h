#pragma once

// The options a practice session shares between the window (`play`) and the headless renderer
// (`render`): tempo, key, start point, ramp, joins and the cycle's tala, and how they reach the
// control.

#include "hosts/orvex-host/SaNote.h"
#include "hosts/orvex-host/Talas.h"
#include "hosts/orvex-host/TempoRamp.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace framework {
class IControlObject;
}

namespace host {

struct PracticeOptions {
    std::string sound;
    float speed = 1.0f;
    bool speedGiven = false;
    std::optional<double> bpm; // matras a minute; the factor follows once the sound is loaded
    std::optional<int> keyCents;
    bool keyGiven = false;      // --key, not a key worked out from --sa
    std::optional<float> start; // fraction of the cycle
    std::optional<TempoRamp> ramp;
    bool exact = false;
    const Tala* tala = nullptr; // --tala, else the tala the sound's name carries
    std::optional<int> beats;
    std::optional<int> loops;
    std::vector<int> groups;
    bool count = false;
    bool slide = false;
    bool click = false;         // a click at every matra
    std::optional<int> countIn; // matras of clicks before the tabla; 0 = one cycle
    std::string sectionText;    // --section as given: "9-16" or "vibhag:3"
    int sectionFrom = 0;        // matras of the section on loop, 0 = the whole cycle
    int sectionTo = 0;
    std::optional<Note> sa;           // --sa: the Sa the tabla is to sound in
    std::optional<Note> recordedSa;   // the recording's, from its NAME.orvex
    std::vector<std::string> notices; // what the sound's notes file or --sa could not give
    std::string tanpura;              // the drone's first string: "pa", "ma", "ni"; empty = off
    double tanpuraDb = -6.0;          // its level
    int width = 480;
    int height = 60;
};

// The usage text of these options, one per line, for a verb's usage message.
extern const char* const kPracticeOptionsUsage;

enum class OptionResult { NotMine, Taken, Bad };

// Takes the option at args[i] (and its value, moving i past it) when it is one of these; Bad
// with `error` set when its value is not acceptable.
OptionResult TakePracticeOption(const std::vector<std::string>& args, size_t& i,
                                PracticeOptions& options, std::string& error);

// Checks what the options say together once all are taken (the sound's tala, groups that add up
// to the beats); false with `error` set.
bool ResolvePracticeOptions(PracticeOptions& options, std::string& error);

// The beats of one cycle the options give, or 0 when they leave the control's own.
int CycleBeats(const PracticeOptions& options);

// Beats per cycle, cycles per pass, beat groups, count and slide, before a load: they enter the
// load's snapping grid, and a change of beats clears the start point.
void ApplyCycle(framework::IControlObject& control, const PracticeOptions& options);

// The section on loop, set by name only on a control that has it. Says on `err` what it could
// not set.
void ApplySection(framework::IControlObject& control, const PracticeOptions& options,
                  std::ostream& err);

// "9-16" for matras 9 to 16 of a cycle; "vibhag:K" for the K-th vibhag of `tala`. False with
// `error` set when the text names no section of a cycle of `beats`.
bool ParseSection(const std::string& text, const Tala* tala, int beats, int& from, int& to,
                  std::string& error);

// The key and the joins, set by name only on a control that has those properties. Says on `err`
// what it could not set.
void ApplyKeyAndJoins(framework::IControlObject& control, const PracticeOptions& options,
                      std::ostream& err);

} // namespace host
