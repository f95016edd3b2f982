#pragma once

// The tanpura beside the tabla: a drone recording of the demo library played by a second
// control that the host owns, in the engine and the mixer the tabla's control plays in. It
// follows the key (transposed from its own Sa to the Sa the tabla sounds in), never the tempo:
// its control keeps its own speed and plays the recording whole, looped.

#include "hosts/orvex-host/SaNote.h"
#include "platform/framework/ControlObject.h"

#include <optional>
#include <string>

namespace host {

// "pa", "ma", "ni" or "off" (empty); false for anything else.
bool ParseTanpura(const std::string& text, std::string& first);

// The drone recording for a first string on `first`: beside `sound`, else in the demo library
// next to this program (as built or installed). Empty when there is none.
std::string FindTanpuraRecording(const std::string& first, const std::string& sound);

// The control's volume (0 to 256, full) for a level in dB below full.
short VolumeOfLevel(double db);

class TanpuraDrone {
public:
    // `control` is the host's second control, created and sited by the caller, which outlives
    // this.
    explicit TanpuraDrone(framework::IControlObject& control) : control_(control) {}

    // Loads the drone for `first` ("pa", "ma", "ni"), tuned so that its Sa is the tabla's heard
    // at `keyCents` from `tablaSa` (the recording's own where that is not known), at `volume`.
    // Empty on success, else what went wrong.
    std::string Load(const std::string& first, const std::string& sound,
                     const std::optional<Note>& tablaSa, int keyCents, short volume);
    // Tunes the drone again to a new key of the tabla.
    void Retune(const std::optional<Note>& tablaSa, int keyCents);
    void Play();
    void Stop();
    bool Loaded() const { return !first_.empty(); }
    const std::string& First() const { return first_; }

private:
    int CentsFor(const std::optional<Note>& tablaSa, int keyCents) const;

    framework::IControlObject& control_;
    std::string first_;
    std::optional<Note> droneSa_;
    int cents_ = 0;
    bool playing_ = false;
};

} // namespace host
