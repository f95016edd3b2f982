/*
 * Holds the state of the practice helpers beside a sound and turns each key press into a change
 * and the line to print. Loaded binds the current record and tala, and the count-in, the click and
 * the tempo keys work from that binding until the next load. StepBpm and Tap only compute a speed
 * factor, both through ToBpm, and leave setting it to the caller. The section is written straight
 * to the control's properties, while the drone runs on a second control from SetDroneControl and
 * follows Playing and KeyChanged as long as it is on.
 */
#include "hosts/orvex-host/PracticeAids.h"

#include "control/interface/OrvexHostView.h"
#include "platform/framework/ControlObject.h"

#include <algorithm>

#include <cmath>

namespace host {

namespace {
constexpr const char* kFixedTempo = "tempo fixed: no beat map";
} // namespace

PracticeAids::PracticeAids(const PracticeOptions& options)
    : countIn_(options.countIn), clickOn_(options.click), sectionFrom_(options.sectionFrom),
      sectionTo_(options.sectionTo), tanpura_(options.tanpura),
      droneVolume_(VolumeOfLevel(options.tanpuraDb)) {}

// Both pointers are kept, not copied, so they must stay valid until the next call. A count-in
// still running is ended, and the click is attached anew because the old attachment belonged to
// the previous sound.
void PracticeAids::Loaded(IOrvexHostView* record, const Tala* tala) {
    record_ = record;
    tala_ = tala;
    click_.EndCountIn();
    clickAttached_ = false;
    if (record_ != nullptr && clickOn_)
        clickAttached_ = click_.Attach(*record_, tala_);
}

bool PracticeAids::StartCountIn() {
    if (!countIn_ || record_ == nullptr)
        return false;
    // A count of 0 stands for --count-in without a number and becomes one full cycle of the
    // record.
    const int matras = *countIn_ > 0 ? *countIn_ : record_->CycleBeats();
    return click_.StartCountIn(*record_, tala_, matras);
}

bool PracticeAids::TakeCountInDone() {
    if (!click_.CountingIn() || !click_.CountInDone())
        return false;
    // Ending the count-in here makes CountingIn false, so the next call returns false and the
    // tabla is started once.
    click_.EndCountIn();
    return true;
}

PracticeAids::TempoChange PracticeAids::ToBpm(double bpm) const {
    if (record_ == nullptr || !record_->Tables().bVariable)
        return {std::nullopt, kFixedTempo};
    // The factor stretches time: the tempo heard is the recorded bpm divided by it, so 120 bpm at
    // factor 2 sounds as 60.
    const auto speed = SpeedOfBpm(RecordedBpm(*record_), bpm);
    if (!speed)
        return {std::nullopt, "bpm " + BpmText(bpm) + ": outside the speed factors 0.25 to 4"};
    return {speed, "bpm " + BpmText(bpm)};
}

PracticeAids::TempoChange PracticeAids::StepBpm(float speed, double bpm) const {
    if (record_ == nullptr || !record_->Tables().bVariable)
        return {std::nullopt, kFixedTempo};
    // From the tempo shown, rounded to a tenth, so that steps land on whole numbers.
    const double now = std::round(RecordedBpm(*record_) / double(speed) * 10.0) / 10.0;
    return ToBpm(now + bpm);
}

PracticeAids::TempoChange PracticeAids::Tap(double seconds) {
    if (record_ == nullptr || !record_->Tables().bVariable)
        return {std::nullopt, kFixedTempo};
    const auto bpm = taps_.Tap(seconds);
    // No tempo can be told from this tap yet, so the line is printed without a factor.
    if (!bpm)
        return {std::nullopt, "tap"};
    return ToBpm(std::round(*bpm * 10.0) / 10.0);
}

std::string PracticeAids::ToggleClick() {
    clickOn_ = !clickOn_;
    // A click that was off at load time was not attached then, so the first switch-on does it.
    // Without a beat map clickOn_ stays set, and the next Loaded tries again.
    if (clickOn_ && !clickAttached_ && record_ != nullptr)
        clickAttached_ = click_.Attach(*record_, tala_);
    click_.SetOn(clickOn_);
    if (clickOn_ && !clickAttached_)
        return "click: the sound has no beat map to click with";
    return clickOn_ ? "click on" : "click off";
}

std::string PracticeAids::ToggleSection(framework::IControlObject& control, int heard) {
    using framework::Variant;
    // A failed read means the control has no such property; this is checked before the stored
    // section changes.
    if (!control.GetProperty("nSectionFrom").Ok())
        return "section: this control cannot loop a section";
    if (sectionFrom_ != 0) {
        sectionFrom_ = sectionTo_ = 0;
    } else {
        const int beats = int(control.GetProperty("nLoopCount").value.GetShort());
        if (beats <= 0)
            return "section: the cycle has no beats";
        // In a cycle of 16, matra 9 gives 9-16, and 0, when nothing has been heard yet, gives
        // 1-16.
        sectionFrom_ = std::clamp(heard, 1, beats);
        sectionTo_ = beats;
    }
    // Switching off writes 0 to both properties, the same value that means no section in the
    // fields here.
    control.PutProperty("nSectionFrom", Variant::Short(int16_t(sectionFrom_)));
    control.PutProperty("nSectionTo", Variant::Short(int16_t(sectionTo_)));
    return sectionFrom_ != 0 ? "section " + SectionText() : "section off";
}

std::string PracticeAids::SectionText() const {
    if (sectionFrom_ == 0)
        return {};
    return std::to_string(sectionFrom_) + "-" + std::to_string(sectionTo_);
}

void PracticeAids::SetDroneControl(framework::IControlObject* control) {
    drone_.reset();
    if (control != nullptr)
        drone_.emplace(*control);
}

std::string PracticeAids::StartTanpura(const std::string& sound, const std::optional<Note>& tablaSa,
                                       int keyCents) {
    if (tanpura_.empty() || !drone_)
        return {};
    const std::string error = drone_->Load(tanpura_, sound, tablaSa, keyCents, droneVolume_);
    // An empty error is success; after a failed load the drone counts as off, so Playing and
    // KeyChanged leave it alone.
    droneOn_ = error.empty();
    return error;
}

std::string PracticeAids::ToggleTanpura(const std::string& sound,
                                        const std::optional<Note>& tablaSa, int keyCents,
                                        bool playing) {
    if (!drone_)
        return "tanpura: no second control for the drone";
    if (droneOn_) {
        drone_->Stop();
        droneOn_ = false;
        return "tanpura off";
    }
    if (tanpura_.empty())
        tanpura_ = "pa";
    // A drone already loaded with the right string is only retuned: KeyChanged skips a drone that
    // is off, so the key may have moved since it last sounded.
    if (!drone_->Loaded() || drone_->First() != tanpura_) {
        const std::string error = drone_->Load(tanpura_, sound, tablaSa, keyCents, droneVolume_);
        if (!error.empty())
            return "tanpura: " + error;
    } else {
        drone_->Retune(tablaSa, keyCents);
    }
    droneOn_ = true;
    if (playing)
        drone_->Play();
    return "tanpura " + tanpura_;
}

void PracticeAids::Playing(bool playing) {
    // Stopped before the count-in was over: the tabla is not to start after all.
    if (!playing)
        click_.EndCountIn();
    if (!drone_ || !droneOn_)
        return;
    if (playing)
        drone_->Play();
    else
        drone_->Stop();
}

void PracticeAids::KeyChanged(const std::optional<Note>& tablaSa, int keyCents) {
    if (drone_ && droneOn_)
        drone_->Retune(tablaSa, keyCents);
}

std::vector<std::string> PracticeAids::StatusAids(const std::optional<Note>& recordedSa,
                                                  int keyCents) const {
    std::vector<std::string> aids;
    if (recordedSa)
        aids.push_back(SaText(*recordedSa, keyCents));
    if (sectionFrom_ != 0)
        aids.push_back("section " + SectionText());
    if (droneOn_)
        aids.push_back("tanpura " + tanpura_);
    if (clickOn_)
        aids.push_back("click on");
    return aids;
}

std::string PracticeAids::StatusFields(const std::optional<Note>& recordedSa, int keyCents) const {
    std::string fields;
    if (recordedSa)
        fields += " sa " + SaName(*recordedSa, keyCents);
    if (sectionFrom_ != 0)
        fields += " section " + SectionText();
    // With the recording's Sa known the field names the Sa after the key shift, otherwise the
    // drone's first string; StatusAids shows the string in both cases.
    if (droneOn_)
        fields += " tanpura " + (recordedSa ? SaName(*recordedSa, keyCents) : tanpura_);
    if (clickOn_)
        fields += " click on";
    return fields;
}

} // namespace host
