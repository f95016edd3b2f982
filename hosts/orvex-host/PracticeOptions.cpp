/*
 * Turns the practice options of the command line into checked settings and applies them to a
 * control. TakePracticeOption reads one option at a time and checks its value alone;
 * ResolvePracticeOptions then runs once the sound is known, settles conflicts between options and
 * fills in Sa, tala, groups and section from the sound's notes and name. ApplyCycle, ApplySection
 * and ApplyKeyAndJoins write the settled values to the control's properties, so they belong after
 * it. CycleBeats is the shared answer to how long the cycle is, with 0 for not known.
 */
#include "hosts/orvex-host/PracticeOptions.h"

#include "control/interface/OrvexHostView.h"
#include "hosts/orvex-host/SoundNotesFile.h"
#include "hosts/orvex-host/TanpuraDrone.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace host {

// The ranges are typed out here and again in the error messages below, so a changed limit constant
// has to be changed in those texts too.
const char* const kPracticeOptionsUsage =
    "  --speed F        speed factor, 0.25 to 4 (below 1 faster; tempo % = 100 / F)\n"
    "  --bpm N          the tempo in matras a minute (the factor must lie in 0.25 to 4)\n"
    "  --sa NOTE        the Sa to play in (C, C#, D, ... B; C#3 with an octave), from the\n"
    "                   recording's Sa in NAME.orvex beside the sound\n"
    "  --key CENTS      the key moved by CENTS (-1200 to 1200), the tempo kept\n"
    "  --start F        start at fraction F of the cycle (above 0.1)\n"
    "  --ramp P/C[:L]   every C cycles, at sam, the tempo rises by P points, up to L %\n"
    "  --exact          plain jumps between slices (no fades, no tails)\n"
    "  --tala NAME      a tala of orvex-host talas (else from the sound's name)\n"
    "  --beats N        beats in one cycle\n"
    "  --loops N        cycles in one pass of the sound\n"
    "  --groups A,B,..  beat groups of the drawn cycle, e.g. 4,4,4,4\n"
    "  --count          show the beat being heard\n"
    "  --slide          fade in and out on play and stop\n"
    "  --size WxH       size of the drawn cycle in pixels\n"
    "  --section A-B    only matras A to B on loop, or vibhag:K for the K-th vibhag\n"
    "  --tanpura S      a tanpura drone beside the tabla, its first string pa, ma or ni\n"
    "                   (or off), in the tabla's Sa\n"
    "  --tanpura-level DB  the drone's level, 0 (full) down to -60 dB (default -6)\n"
    "  --click          a click at every matra (accented at sam, softer at khali)\n"
    "  --count-in [N]   N matras of clicks before the tabla starts at sam (alone: a cycle)\n";

namespace {

// The same limits are named in the line PracticeAids prints when a tempo in bpm falls outside
// them.
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;
// What the control plays: a key beyond it would be clamped there without a word.
constexpr long kMaxKeyCents = IOrvexHostView::kMaxTransposeCents;
// Bounds --beats, a single group of --groups and the --count-in number; it also keeps each of them
// well inside the int16_t the control's properties take.
constexpr int kMaxBeats = 256;
constexpr float kMaxBpm = 1000.0f;
constexpr float kMinDroneDb = -60.0f;
// The beats of a cycle when nothing names them: the control's own default.
constexpr int kControlBeats = 16;
constexpr int kMaxLoops = 64;
// The control's start point counts only above this fraction of the cycle.
constexpr float kMinStart = 0.1f;

// Accepts a decimal number only when the whole text is used up: 12x stops at the x and is refused,
// and so is a lone minus sign. Empty text is refused first, since strtol would return 0 for it
// with the end pointer on the terminator. errno is cleared beforehand because strtol sets it on
// overflow but does not reset it on success.
std::optional<long> WholeNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

// Works like WholeNumber, with one more check: strtof reads words such as inf and nan without
// setting errno, so isfinite has to turn them away. Callers can then compare against their ranges
// without minding NaN.
std::optional<float> Decimal(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Splits at the first x, so 480x60 gives 480 and 60. Width must be 16 to 8192 and height 8 to
// 2048; on failure both outputs keep their old values.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const auto w = WholeNumber(text.substr(0, x));
    const auto h = WholeNumber(text.substr(x + 1));
    if (!w || !h || *w < 16 || *h < 8 || *w > 8192 || *h > 2048)
        return false;
    width = int(*w);
    height = int(*h);
    return true;
}

bool ParseGroups(const std::string& text, std::vector<int>& groups) {
    groups.clear();
    size_t from = 0;
    // The bound includes the end of the text so that a trailing comma yields one last empty piece,
    // which WholeNumber refuses. For 4,4 the pieces start at 0 and 2, and from then becomes 4,
    // past the length of 3, which ends the loop.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        const auto beats = WholeNumber(text.substr(from, comma - from));
        if (!beats || *beats < 1 || *beats > kMaxBeats)
            return false;
        groups.push_back(int(*beats));
        from = comma + 1;
    }
    return !groups.empty();
}

} // namespace

// On entry i is at the option's name; on Taken it is at the last word used, so the caller's own
// increment moves on to the next option. NotMine leaves i, the options and the error untouched, so
// the caller can try the word elsewhere. Bad comes with a message in error.
OptionResult TakePracticeOption(const std::vector<std::string>& args, size_t& i,
                                PracticeOptions& options, std::string& error) {
    const std::string& name = args[i];
    if (name == "--exact" || name == "--count" || name == "--slide") {
        (name == "--exact"   ? options.exact
         : name == "--count" ? options.count
                             : options.slide) = true;
        return OptionResult::Taken;
    }
    if (name == "--click") {
        options.click = true;
        return OptionResult::Taken;
    }
    if (name == "--count-in") {
        // 0 means a full cycle, whose length may not be known yet; PracticeAids::StartCountIn
        // replaces it with the record's beats.
        options.countIn = 0;
        // The number is optional, so the next word is taken only if it begins with a digit;
        // otherwise it is left for the caller. Once taken it must be valid: 8x is an error, not a
        // word handed back. The cast is needed because isdigit is undefined for negative char
        // values.
        if (i + 1 < args.size() && !args[i + 1].empty() &&
            std::isdigit(static_cast<unsigned char>(args[i + 1][0]))) {
            const auto n = WholeNumber(args[++i]);
            if (!n || *n < 1 || *n > kMaxBeats) {
                error = "--count-in takes a whole number of matras from 1 to 256";
                return OptionResult::Bad;
            }
            options.countIn = int(*n);
        }
        return OptionResult::Taken;
    }
    // Every option with a value must be listed here as well as handled in the chain below. One
    // missing here is reported as NotMine, and one listed without a branch would fall through to
    // the last case and be read as a --size.
    static const char* const kValued[] = {
        "--bpm",   "--speed",  "--key",  "--start",   "--ramp", "--tala",    "--beats",
        "--loops", "--groups", "--size", "--section", "--sa",   "--tanpura", "--tanpura-level"};
    bool valued = false;
    for (const char* option : kValued)
        valued = valued || name == option;
    if (!valued)
        return OptionResult::NotMine;
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return OptionResult::Bad;
    }
    // The next word is the value whatever it looks like, so --key -100 works although it starts
    // with a dash.
    const std::string& value = args[++i];

    if (name == "--speed") {
        const auto speed = Decimal(value);
        if (!speed || !(*speed >= kMinSpeed && *speed <= kMaxSpeed)) {
            error = "--speed takes a factor from 0.25 to 4";
            return OptionResult::Bad;
        }
        options.speed = *speed;
        options.speedGiven = true;
    } else if (name == "--bpm") {
        const auto bpm = Decimal(value);
        if (!bpm || !(*bpm > 0.0f && *bpm <= kMaxBpm)) {
            error = "--bpm takes matras a minute, above 0, up to 1000";
            return OptionResult::Bad;
        }
        options.bpm = double(*bpm);
    } else if (name == "--key") {
        const auto cents = WholeNumber(value);
        // The range is checked on the long, before the narrowing to int.
        if (!cents || *cents < -kMaxKeyCents || *cents > kMaxKeyCents) {
            error = "--key takes whole cents from -1200 to 1200";
            return OptionResult::Bad;
        }
        options.keyCents = int(*cents);
        options.keyGiven = true;
    } else if (name == "--start") {
        const auto start = Decimal(value);
        // Both ends are excluded: 0.1 itself is refused, as the control's start point counts only
        // above it.
        if (!start || !(*start > kMinStart && *start < 1.0f)) {
            error = "--start takes a fraction of the cycle above 0.1 and below 1";
            return OptionResult::Bad;
        }
        options.start = *start;
    } else if (name == "--ramp") {
        options.ramp = ParseTempoRamp(value, error);
        if (!options.ramp)
            return OptionResult::Bad;
    } else if (name == "--tala") {
        options.tala = FindTala(value);
        if (options.tala == nullptr) {
            error = "--tala: no tala " + value + " (known:";
            for (const Tala& tala : Talas())
                error += " " + std::string(tala.name);
            error += ")";
            return OptionResult::Bad;
        }
    } else if (name == "--beats" || name == "--loops") {
        // Both options share the parsing and differ only in the limit, 256 beats or 64 loops, and
        // in the field written.
        const int most = name == "--beats" ? kMaxBeats : kMaxLoops;
        const auto n = WholeNumber(value);
        if (!n || *n < 1 || *n > most) {
            error = name + " takes a whole number from 1 to " + std::to_string(most);
            return OptionResult::Bad;
        }
        (name == "--beats" ? options.beats : options.loops) = int(*n);
    } else if (name == "--sa") {
        options.sa = ParseNote(value);
        if (!options.sa) {
            error = "--sa takes a note: C, C#, D, ... B, with an octave where needed (C#3)";
            return OptionResult::Bad;
        }
    } else if (name == "--tanpura") {
        if (!ParseTanpura(value, options.tanpura)) {
            error = "--tanpura takes pa, ma, ni or off";
            return OptionResult::Bad;
        }
    } else if (name == "--tanpura-level") {
        const auto db = Decimal(value);
        if (!db || !(*db <= 0.0f && *db >= kMinDroneDb)) {
            error = "--tanpura-level takes dB from -60 to 0";
            return OptionResult::Bad;
        }
        options.tanpuraDb = double(*db);
    } else if (name == "--section") {
        options.sectionText = value; // its matras are known once the cycle is
    } else if (name == "--groups") {
        if (!ParseGroups(value, options.groups)) {
            error = "--groups takes beats per group, e.g. 4,4,4,4";
            return OptionResult::Bad;
        }
    } else if (!ParseSize(value, options.width, options.height)) {
        error = "--size takes WIDTHxHEIGHT, e.g. 480x60";
        return OptionResult::Bad;
    }
    return OptionResult::Taken;
}

// Works in a fixed order: the tala is settled before the groups are compared with the cycle, and
// the groups before the section, because groups alone can set the number of beats. False comes
// with a message in error; what can be ignored goes into notices instead.
bool ResolvePracticeOptions(PracticeOptions& options, std::string& error) {
    if (options.bpm && options.speedGiven) {
        error = "--bpm and --speed together: give the tempo one way";
        return false;
    }
    // The flag is tested rather than keyCents, which is also filled in below from --sa.
    if (options.sa && options.keyGiven) {
        error = "--sa and --key together: give the key one way";
        return false;
    }
    const SoundNotes notes = ReadSoundNotes(options.sound);
    for (const std::string& problem : notes.problems)
        options.notices.push_back(SoundNotesPath(options.sound) + ": " + problem);
    options.recordedSa = notes.sa;
    // The tala of the command line wins, then the one in the sound's notes, then the one its name
    // suggests.
    if (options.tala == nullptr)
        options.tala = notes.tala;
    if (options.tala == nullptr)
        options.tala = TalaOfSound(options.sound);
    // The wanted Sa becomes a shift in cents from the recorded one, so ApplyKeyAndJoins needs to
    // look at keyCents only. Without a recorded Sa there is nothing to measure from, and the sound
    // plays in its own key.
    if (options.sa && options.recordedSa)
        options.keyCents = CentsBetween(*options.recordedSa, *options.sa);
    else if (options.sa)
        options.notices.push_back("the recording's Sa is not known (no sa in " +
                                  SoundNotesPath(options.sound) + "); --sa ignored");
    if (!options.groups.empty()) {
        // The groups divide the cycle the other options give; without one, they make it.
        const int sum = std::accumulate(options.groups.begin(), options.groups.end(), 0);
        // With neither --beats nor a tala, 4,4,4,4 makes a cycle of 16. With --beats 10 the same
        // groups are an error, 16 against 10.
        if (CycleBeats(options) == 0)
            options.beats = sum;
        if (sum != CycleBeats(options)) {
            error = "--groups add up to " + std::to_string(sum) + " beats, the cycle has " +
                    std::to_string(CycleBeats(options));
            return false;
        }
    }
    if (!options.sectionText.empty()) {
        const int beats = CycleBeats(options) != 0 ? CycleBeats(options) : kControlBeats;
        // The vibhags count only when the tala fills exactly this cycle; with --beats changing the
        // length, vibhag:K is refused and matras have to be given.
        const Tala* tala = options.tala && options.tala->beats == beats ? options.tala : nullptr;
        if (!ParseSection(options.sectionText, tala, beats, options.sectionFrom, options.sectionTo,
                          error))
            return false;
    }
    return true;
}

// Gives the section as matras counted from 1, both ends included. from and to are written only on
// success.
bool ParseSection(const std::string& text, const Tala* tala, int beats, int& from, int& to,
                  std::string& error) {
    constexpr std::string_view kVibhag = "vibhag:";
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    if (text.rfind(kVibhag, 0) == 0) {
        const auto k = WholeNumber(text.substr(kVibhag.size()));
        if (tala == nullptr) {
            error = "--section " + text + ": the cycle is no known tala, give matras A-B";
            return false;
        }
        // This check also guards the indexing below, where K is used as K - 1.
        if (!k || *k < 1 || *k > long(tala->vibhags.size())) {
            error = "--section " + text + ": " + std::string(tala->name) + " has vibhags 1 to " +
                    std::to_string(tala->vibhags.size());
            return false;
        }
        // The section starts after the beats of all earlier vibhags. With vibhags of 4,4,4,4 and K
        // = 3, from is 1 + 4 + 4 = 9 and to is 9 + 4 - 1 = 12.
        from = 1;
        for (long v = 0; v + 1 < *k; ++v)
            from += tala->vibhags[size_t(v)].beats;
        to = from + tala->vibhags[size_t(*k - 1)].beats - 1;
        return true;
    }
    const size_t dash = text.find('-');
    // Without a dash both stay empty and the check below refuses the text. 9-16 gives 9 and 16,
    // while -3 has nothing before its dash and is refused too.
    const auto a = dash == std::string::npos ? std::nullopt : WholeNumber(text.substr(0, dash));
    const auto b = dash == std::string::npos ? std::nullopt : WholeNumber(text.substr(dash + 1));
    if (!a || !b || *a < 1 || *b < *a || *b > beats) {
        error = "--section takes matras A-B from 1 to " + std::to_string(beats) +
                ", A at most B, or vibhag:K";
        return false;
    }
    from = int(*a);
    to = int(*b);
    return true;
}

void ApplySection(framework::IControlObject& control, const PracticeOptions& options,
                  std::ostream& err) {
    using framework::Variant;
    // 0 means no section was asked for, and the control's own setting is left as it is.
    if (options.sectionFrom == 0)
        return;
    if (!control.GetProperty("nSectionFrom").Ok()) {
        err << "orvex-host: this control cannot loop a section; --section ignored\n";
        return;
    }
    control.PutProperty("nSectionFrom", Variant::Short(int16_t(options.sectionFrom)));
    control.PutProperty("nSectionTo", Variant::Short(int16_t(options.sectionTo)));
}

// --beats takes precedence over the tala's length; 0 tells the callers that neither is given.
int CycleBeats(const PracticeOptions& options) {
    if (options.beats)
        return *options.beats;
    return options.tala ? options.tala->beats : 0;
}

// Writes only what was given or derived, so an unset option leaves the control's value alone.
void ApplyCycle(framework::IControlObject& control, const PracticeOptions& options) {
    using framework::Variant;
    const int beats = CycleBeats(options);
    if (beats != 0)
        control.PutProperty("nLoopCount", Variant::Short(int16_t(beats)));
    if (options.loops)
        control.PutProperty("nLoops", Variant::Short(int16_t(*options.loops)));

    std::vector<int> groups = options.groups;
    // A tala's vibhags serve as the groups only if their total is the cycle in force; if --beats
    // overrides the length, the control keeps its marks.
    if (groups.empty() && options.tala && options.tala->beats == beats)
        for (const Vibhag& vibhag : options.tala->vibhags)
            groups.push_back(vibhag.beats);
    if (!groups.empty()) {
        // One group over the whole table first: it clears the default marks of four fours.
        control.CallMethod("setBeats",
                           {Variant::Short(0), Variant::Short(IOrvexHostView::kBeatGroupEntries)});
        int first = 0;
        // Each call takes a starting beat counted from 0 and a length: groups 4,4,2 become (0,4),
        // (4,4) and (8,2).
        for (int size : groups) {
            control.CallMethod("setBeats",
                               {Variant::Short(int16_t(first)), Variant::Short(int16_t(size))});
            first += size;
        }
    }
    if (options.count)
        control.PutProperty("bTalaCount", Variant::Bool(true));
    if (options.slide)
        control.PutProperty("bSlide", Variant::Bool(true));
}

void ApplyKeyAndJoins(framework::IControlObject& control, const PracticeOptions& options,
                      std::ostream& err) {
    using framework::Variant;
    // By name, so that a control without them is told apart from one with them.
    auto has = [&control](const char* name) { return control.GetProperty(name).Ok(); };
    // An unset key is skipped, but --key 0 is still written. A control without the property gets a
    // message and plays on in its own key.
    if (options.keyCents) {
        if (has("nTransposeCents"))
            control.PutProperty("nTransposeCents", Variant::Long(*options.keyCents));
        else
            err << "orvex-host: this control cannot change the key; --key ignored\n";
    }
    // Without --exact a join fades over 4 ms and a slow step lets its stroke ring on; with it the
    // control's defaults stand: plain jumps.
    if (!options.exact && has("nJoinFadeMs") && has("nSliceEnd")) {
        control.PutProperty("nJoinFadeMs", Variant::Short(4));
        control.PutProperty("nSliceEnd", Variant::Short(2));
    }
}

} // namespace host
