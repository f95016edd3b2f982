#include "hosts/orvex-host/StepClick.h"

#include "beatmaps/SliceSteps.h"
#include "control/interface/OrvexHostView.h"
#include "hosts/orvex-host/ScratchSounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace host {

namespace {

// The engine holds 128 syncs a channel; the sequencer needs one of them.
constexpr int kMaxClickSyncs = 120;
// A step lies on a matra when its grid time is this close to a whole beat.
constexpr double kOnBeat = 1e-3;

} // namespace

std::array<std::atomic<StepClick*>, StepClick::kSlots> StepClick::instances_{};

StepClick::StepClick(ScratchSounds& sounds) : sounds_(sounds) {
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
        StepClick* none = nullptr;
        if (instances_[size_t(i)].compare_exchange_strong(none, this))
            slot_ = i;
    }
}

StepClick::~StepClick() {
    EndCountIn();
    for (HSTREAM click : clicks_)
        if (click != 0)
            BASS_StreamFree(click);
    if (slot_ >= 0)
        instances_[size_t(slot_)].store(nullptr);
}

bool StepClick::Attach(IOrvexHostView& control, const Tala* tala) {
    control_ = nullptr;
    kinds_.fill(ClickKind::None);
    const beatmaps::SliceTablesView tables = control.Tables();
    const DWORD channel = control.SoundChannel();
    if (slot_ < 0 || channel == 0 || !tables.bVariable || control.CycleBeats() <= 0)
        return false;
    const DWORD rate = control.LoadedRate();
    for (int kind = 1; kind < kClickKinds; ++kind)
        if (clicks_[size_t(kind)] == 0)
            clicks_[size_t(kind)] = sounds_.Open(ClickSamples(ClickKind(kind), rate), 2, rate);

    const int beats = control.CycleBeats();
    const double passBeats = double(beats) * std::max<double>(control.CyclesPerPass(), 1);
    const int steps = std::min<int>(tables.nGridSteps, kMapEntries);
    std::vector<int64_t> syncBytes;
    for (int q = 0; q < steps; ++q) {
        const double at = double(tables.SliceGrid[size_t(q)]) * passBeats;
        const double whole = std::round(at);
        if (std::abs(at - whole) > kOnBeat || whole >= passBeats)
            continue;
        const int matra = int(whole) % beats + 1;
        kinds_[size_t(q)] = ClickOfMatra(tala, beats, matra);
        sliceBytes_[size_t(q)] =
            beatmaps::SliceStartByte(tables, beatmaps::PlayedSlice(tables, uint16_t(q)));
        if (std::find(syncBytes.begin(), syncBytes.end(), sliceBytes_[size_t(q)]) ==
            syncBytes.end())
            syncBytes.push_back(sliceBytes_[size_t(q)]);
    }
    if (syncBytes.empty() || int(syncBytes.size()) > kMaxClickSyncs) {
        kinds_.fill(ClickKind::None);
        return false;
    }
    control_ = &control;
    // Setting the syncs hands the tables above to the mixing thread.
    for (int64_t byte : syncBytes)
        BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(byte),
                            &StepClick::StepSyncProc, DWORD(slot_));
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void StepClick::StepSyncProc(HSYNC, DWORD channel, DWORD, DWORD user) {
    StepClick* self = user < kSlots ? instances_[user].load(std::memory_order_acquire) : nullptr;
    if (self == nullptr || self->control_ == nullptr || !self->On())
        return;
    // A step begins here only when the sequencer has just jumped to this frame; a reader that
    // runs on into the next slice (a slow step, a tail) passes it without a click.
    BASS_JOINPOS join{};
    if (!BASS_ChannelGetJoinPosition(channel, &join) || join.played != 0)
        return;
    const uint16_t q = self->control_->SoundingStep();
    if (q >= kMapEntries || self->kinds_[q] == ClickKind::None)
        return;
    if (int64_t(BASS_ChannelGetPosition(channel)) != self->sliceBytes_[q])
        return;
    BASS_ChannelPlay(self->clicks_[size_t(self->kinds_[q])], TRUE);
}

bool StepClick::StartCountIn(IOrvexHostView& control, const Tala* tala, int matras) {
    EndCountIn();
    const DWORD channel = control.SoundChannel();
    const int beats = control.CycleBeats();
    if (slot_ < 0 || channel == 0 || beats <= 0 || matras <= 0)
        return false;
    const DWORD rate = control.LoadedRate();
    const double passSeconds =
        double(BASS_ChannelBytes2Seconds(channel, QWORD(control.Tables().nLoopBytes)));
    const double passBeats = double(beats) * std::max<double>(control.CyclesPerPass(), 1);
    const double matraFrames = passSeconds * double(control.SpeedFactor()) / passBeats * rate;
    if (!(matraFrames >= 1.0) || rate == 0)
        return false;
    const auto total = size_t(std::llround(matraFrames * matras));
    std::vector<int16_t> samples(2 * total, 0);
    for (int k = 0; k < matras; ++k) {
        // The matras that lead to sam: the last of the count-in is the cycle's last.
        const int matra = ((beats - matras + k) % beats + beats) % beats + 1;
        const std::vector<int16_t> click = ClickSamples(ClickOfMatra(tala, beats, matra), rate);
        const auto at = size_t(std::llround(matraFrames * k));
        for (size_t i = 0; i < click.size() && 2 * at + i < samples.size(); ++i)
            samples[2 * at + i] = click[i];
    }
    countIn_ = sounds_.Open(samples, 2, rate);
    if (countIn_ == 0)
        return false;
    tabla_ = channel;
    countInDone_.store(false);
    BASS_ChannelSetSync(countIn_, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(total) * 4,
                        &StepClick::CountInEndProc, DWORD(slot_));
    BASS_ChannelPlay(countIn_, FALSE);
    return true;
}

// Mixing thread: no allocation, no I/O, no waiting.
void StepClick::CountInEndProc(HSYNC, DWORD, DWORD, DWORD user) {
    StepClick* self = user < kSlots ? instances_[user].load(std::memory_order_acquire) : nullptr;
    if (self == nullptr || self->countInDone_.load(std::memory_order_relaxed))
        return;
    BASS_ChannelPlay(self->tabla_, FALSE);
    self->countInDone_.store(true, std::memory_order_release);
}

void StepClick::EndCountIn() {
    if (countIn_ != 0)
        BASS_StreamFree(countIn_);
    countIn_ = 0;
}

} // namespace host
