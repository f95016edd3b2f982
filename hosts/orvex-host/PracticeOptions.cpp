#include "hosts/orvex-host/PracticeOptions.h"

#include "control/OrvexCtrl.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace host {

const char* const kPracticeOptionsUsage =
    "  --speed F        speed factor, 0.25 to 4 (below 1 faster; tempo % = 100 / F)\n"
    "  --key CENTS      the key moved by CENTS (-1200 to 1200), the tempo kept\n"
    "  --start F        start at fraction F of the cycle (above 0.1)\n"
    "  --ramp P/C[:L]   every C cycles, at sam, the tempo rises by P points, up to L %\n"
    "  --exact          plain jumps between slices (no fades, no tails)\n"
    "  --tala NAME      teentaal, jhaptaal, rupak, ektaal or keherwa (else from the name)\n"
    "  --beats N        beats in one cycle\n"
    "  --loops N        cycles in one pass of the sound\n"
    "  --groups A,B,..  beat groups of the drawn cycle, e.g. 4,4,4,4\n"
    "  --count          show the beat being heard\n"
    "  --slide          fade in and out on play and stop\n"
    "  --size WxH       size of the drawn cycle in pixels\n";

namespace {

constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;
// What the control plays: a key beyond it would be clamped there without a word.
constexpr long kMaxKeyCents = COrvexCtrl::kMaxTransposeCents;
constexpr int kMaxBeats = 256;
constexpr int kMaxLoops = 64;
// The control's start point counts only above this fraction of the cycle.
constexpr float kMinStart = 0.1f;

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

OptionResult TakePracticeOption(const std::vector<std::string>& args, size_t& i,
                                PracticeOptions& options, std::string& error) {
    const std::string& name = args[i];
    if (name == "--exact" || name == "--count" || name == "--slide") {
        (name == "--exact"   ? options.exact
         : name == "--count" ? options.count
                             : options.slide) = true;
        return OptionResult::Taken;
    }
    static const char* const kValued[] = {"--speed", "--key",   "--start",  "--ramp", "--tala",
                                          "--beats", "--loops", "--groups", "--size"};
    bool valued = false;
    for (const char* option : kValued)
        valued = valued || name == option;
    if (!valued)
        return OptionResult::NotMine;
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return OptionResult::Bad;
    }
    const std::string& value = args[++i];

    if (name == "--speed") {
        const auto speed = Decimal(value);
        if (!speed || !(*speed >= kMinSpeed && *speed <= kMaxSpeed)) {
            error = "--speed takes a factor from 0.25 to 4";
            return OptionResult::Bad;
        }
        options.speed = *speed;
    } else if (name == "--key") {
        const auto cents = WholeNumber(value);
        if (!cents || *cents < -kMaxKeyCents || *cents > kMaxKeyCents) {
            error = "--key takes whole cents from -1200 to 1200";
            return OptionResult::Bad;
        }
        options.keyCents = int(*cents);
    } else if (name == "--start") {
        const auto start = Decimal(value);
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
        const int most = name == "--beats" ? kMaxBeats : kMaxLoops;
        const auto n = WholeNumber(value);
        if (!n || *n < 1 || *n > most) {
            error = name + " takes a whole number from 1 to " + std::to_string(most);
            return OptionResult::Bad;
        }
        (name == "--beats" ? options.beats : options.loops) = int(*n);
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

bool ResolvePracticeOptions(PracticeOptions& options, std::string& error) {
    if (options.tala == nullptr)
        options.tala = TalaOfSound(options.sound);
    if (!options.groups.empty()) {
        // The groups divide the cycle the other options give; without one, they make it.
        const int sum = std::accumulate(options.groups.begin(), options.groups.end(), 0);
        if (CycleBeats(options) == 0)
            options.beats = sum;
        if (sum != CycleBeats(options)) {
            error = "--groups add up to " + std::to_string(sum) + " beats, the cycle has " +
                    std::to_string(CycleBeats(options));
            return false;
        }
    }
    return true;
}

int CycleBeats(const PracticeOptions& options) {
    if (options.beats)
        return *options.beats;
    return options.tala ? options.tala->beats : 0;
}

void ApplyCycle(framework::IControlObject& control, const PracticeOptions& options) {
    using framework::Variant;
    const int beats = CycleBeats(options);
    if (beats != 0)
        control.PutProperty("nLoopCount", Variant::Short(int16_t(beats)));
    if (options.loops)
        control.PutProperty("nLoops", Variant::Short(int16_t(*options.loops)));

    std::vector<int> groups = options.groups;
    if (groups.empty() && options.tala && options.tala->beats == beats)
        for (const Vibhag& vibhag : options.tala->vibhags)
            groups.push_back(vibhag.beats);
    if (!groups.empty()) {
        // One group over the whole table first: it clears the default marks of four fours.
        control.CallMethod("setBeats",
                           {Variant::Short(0), Variant::Short(COrvexCtrl::kBeatGroupEntries)});
        int first = 0;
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
