/*
 * Finds a drone recording, loads it into the second control and plays it at the rate that brings
 * its Sa to the tabla's. Load has to succeed before Play or Stop reach the control. The tuning is
 * kept in cents_, which Load and Retune set and Play turns into a rate.
 */
#include "hosts/orvex-host/TanpuraDrone.h"

#include "hosts/orvex-host/ControlSource.h"
#include "hosts/orvex-host/SoundNotesFile.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace host {

namespace {

constexpr double kFullVolume = 256.0;
constexpr LONG kMaxCents = 1200;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

bool ParseTanpura(const std::string& text, std::string& first) {
    if (text == "off") {
        first.clear();
        return true;
    }
    if (text != "pa" && text != "ma" && text != "ni")
        return false;
    first = text;
    return true;
}

std::string FindTanpuraRecording(const std::string& first, const std::string& sound) {
    const std::string name = "tanpura-" + first + ".wav";
    const std::string beside = FolderOf(sound) + name;
    if (access(beside.c_str(), R_OK) == 0)
        return beside;
    return DemoLibraryFile(name);
}

short VolumeOfLevel(double db) {
    // A level above 0 dB counts as 0, so the result stays at full; -20 dB gives 25.6, rounded to
    // 26.
    const double volume = kFullVolume * std::pow(10.0, std::min(db, 0.0) / 20.0);
    return short(std::clamp(std::lround(volume), 0L, long(kFullVolume)));
}

int TanpuraDrone::CentsFor(const std::optional<Note>& tablaSa, int keyCents) const {
    // Without both Sa notes only the key counts. The clamp to an octave either way keeps the rate
    // in Play between 0.5 and 2.
    const int fromDrone = tablaSa && droneSa_ ? CentsBetween(*droneSa_, *tablaSa) : 0;
    return int(std::clamp<LONG>(fromDrone + keyCents, -kMaxCents, kMaxCents));
}

std::string TanpuraDrone::Load(const std::string& first, const std::string& sound,
                               const std::optional<Note>& tablaSa, int keyCents, short volume) {
    using framework::Variant;
    const std::string path = FindTanpuraRecording(first, sound);
    if (path.empty())
        return "no tanpura-" + first + ".wav beside the sound or in the demo library";
    // droneSa_ has to be read first, because CentsFor measures from it.
    droneSa_ = ReadSoundNotes(path).sa;
    cents_ = CentsFor(tablaSa, keyCents);
    // Its own tempo, always: the tabla's speed never reaches this control.
    control_.PutProperty("propSpeed", Variant::Float(1.0f));
    const auto loaded = control_.CallMethod(
        "SetURL", {Variant::Text(path), Variant::Bool(true), Variant::Bool(false)});
    if (!loaded.Ok() || loaded.value.GetShort() != 0)
        return "the tanpura " + path + " could not be loaded";
    control_.CallMethod("SetVolume", {Variant::Short(volume)});
    // Setting first_ is what makes Loaded() true, so it waits until the control has accepted the
    // recording.
    first_ = first;
    return {};
}

void TanpuraDrone::Retune(const std::optional<Note>& tablaSa, int keyCents) {
    cents_ = CentsFor(tablaSa, keyCents);
    // A new rate is sent only by Play, so a sounding drone is played again; a stopped one takes
    // the new tuning at its next Play.
    if (Loaded() && playing_)
        Play();
}

// The key as a plain change of rate, the whole loop played at it: a step held to its time, as
// the key property plays the tabla, would cut the drone's round short or leave it a gap.
void TanpuraDrone::Play() {
    if (!Loaded())
        return;
    playing_ = true;
    // 1200 cents double the rate; -100 cents give about 0.944.
    control_.CallMethod("SetRate", {framework::Variant::Float(float(std::exp2(cents_ / 1200.0)))});
    control_.CallMethod("Play", {});
}

void TanpuraDrone::Stop() {
    playing_ = false;
    if (Loaded())
        control_.CallMethod("Stop", {});
}

} // namespace host
