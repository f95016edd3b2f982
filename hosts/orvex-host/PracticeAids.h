#pragma once

// What the practice window adds beside the tabla, as a teacher would: the click and the
// count-in, the tempo in bpm by keys and by tapping. The window forwards its keys and loads
// here; each key gives back the line the window prints and, for the tempo, the factor to set.

#include "hosts/orvex-host/PracticeOptions.h"
#include "hosts/orvex-host/ScratchSounds.h"
#include "hosts/orvex-host/StepClick.h"
#include "hosts/orvex-host/TanpuraDrone.h"
#include "hosts/orvex-host/TempoBpm.h"

#include <optional>
#include <string>
#include <vector>

class IOrvexHostView;

namespace framework {
class IControlObject;
}

namespace host {

class PracticeAids {
public:
    explicit PracticeAids(const PracticeOptions& options);

    // After every load of `record` (null for a control the host cannot look into).
    void Loaded(IOrvexHostView* record, const Tala* tala);

    // Space on a stopped window: true when a count-in began, and the window waits for
    // CountInDone before it plays.
    bool StartCountIn();
    bool CountingIn() const { return click_.CountingIn(); }
    // Once the count-in has started the tabla: true once, when the window is to call Play.
    bool TakeCountInDone();

    struct TempoChange {
        std::optional<float> speed; // the factor to set, when there is one
        std::string line;           // what the window prints
    };
    // `[`, `]`, `{`, `}`: the tempo by `bpm` matras a minute from the factor `speed`.
    TempoChange StepBpm(float speed, double bpm) const;
    // T at `seconds`.
    TempoChange Tap(double seconds);
    // C: the click on or off.
    std::string ToggleClick();
    bool ClickOn() const { return clickOn_; }
    // L: the section from matra `heard` (1-based, 0 before any is heard) to the next sam, or
    // none when one is set.
    std::string ToggleSection(framework::IControlObject& control, int heard);
    // "9-16", empty for none.
    std::string SectionText() const;

    // The host's second control, for the drone; the caller keeps it alive while this is.
    void SetDroneControl(framework::IControlObject* control);
    // The tanpura of the command line, once the tabla is loaded; what went wrong, or empty.
    std::string StartTanpura(const std::string& sound, const std::optional<Note>& tablaSa,
                             int keyCents);
    // D: the drone on (the command line's first string, else pa) or off.
    std::string ToggleTanpura(const std::string& sound, const std::optional<Note>& tablaSa,
                              int keyCents, bool playing);
    // The tabla starts or stops, or its key moves: the drone goes with it.
    void Playing(bool playing);
    void KeyChanged(const std::optional<Note>& tablaSa, int keyCents);

    // What the status area shows of these, in order: Sa, section, tanpura, click.
    std::vector<std::string> StatusAids(const std::optional<Note>& recordedSa, int keyCents) const;
    // The same as fields of a one-line status: " sa D section 9-16 tanpura pa click on", each
    // only where it applies.
    std::string StatusFields(const std::optional<Note>& recordedSa, int keyCents) const;

private:
    TempoChange ToBpm(double bpm) const;

    IOrvexHostView* record_ = nullptr;
    const Tala* tala_ = nullptr;
    std::optional<int> countIn_;
    bool clickOn_;
    bool clickAttached_ = false;
    ScratchSounds scratch_;
    StepClick click_{scratch_};
    TapTempo taps_;
    int sectionFrom_ = 0;
    int sectionTo_ = 0;
    std::string tanpura_; // the first string asked for; empty = off
    short droneVolume_;
    std::optional<TanpuraDrone> drone_;
    bool droneOn_ = false;
};

} // namespace host
