// SetURL: a new sound with its companion files and its slice tables; its stream is opened by the
// sound stream (playback/SoundStream.h), and its first step placed.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"
#include "beatmaps/SliceSteps.h"
#include "playback/CompanionFileOpener.h"

namespace {
constexpr size_t kExtensionLength = 3;
constexpr const char* kLoadFailedMessage = "Unable to load sound file.";
} // namespace

short COrvexCtrl::SetURL(const std::string& url, VARIANT_BOOL bLoop, VARIANT_BOOL bMono) {
    strURL = url;
    m_altSoundFilename = strURL;
    if (strURL.size() < kExtensionLength + 1)
        return 0;

    // The phase is read before anything the old stream's sync reads is written, and the old
    // stream goes right after it: once the library has freed it, its slice-end sync is not
    // running and will not run again, so the tables can be rebuilt.
    const float r = bMono ? CyclePhase() : 0.0f;
    FreeStream();

    DisplayOrderPos = 0;
    LastDrawnPos = 0.0f;
    BeatCursor = {};
    LoadSliceTables();

    const auto expand = [this](const std::string& source, const std::string& destination) {
        const float speed = propSpeed;
        propSpeed = 1.0f; // the expansion's gain
        ExpandSoundFile(source, destination);
        propSpeed = speed;
    };
    if (!OpenStream(m_altSoundFilename, playback::StreamFlags(bLoop != 0, bVariable != 0),
                    expand)) {
        MessageBox(kLoadFailedMessage);
        return kLoadFailed;
    }
    if (!bVariable)
        SampleLength = SampleLength * 0.5;
    BeginPass(playback::LoopSeconds(nSamples, SampleLength));

    OnSectionChanged();
    if (bLoop && bHasSlot)
        PlaceStart(bMono, r);

    nLoopsLoaded = nLoops;
    KeepLoadedInfo();
    return 0;
}

void COrvexCtrl::LoadSliceTables() {
    propSpeedCurrent.store(propSpeed);
    const beatmaps::SoundLoad load = beatmaps::LoadSound(strURL, nLoops, nLoopCount, SoundLoadNow(),
                                                         playback::OpenCompanionFile);
    TakeCompanionTables(load.readings);
    companionReport = load.report;
    Install(load.tables);
}

// Where in its cycle the sound still loaded has got to, undoing its re-timing: r in (0, 1] for
// any positive phase; 0 for one that cannot be worked out.
float COrvexCtrl::CyclePhase() {
    const int64_t position = int64_t(BASS_ChannelGetPosition(m_channel));
    // No channel (a first load, or one after a failed load): no phase, so step 0 from its start.
    if (position < 0)
        return 0.0f;
    // The old sound's factor as it stands, without the cap of a slice order: the load clears
    // bSliceOrder before the phase is taken.
    const double factor = double(beatmaps::PlayingSpeed(Tables(), propSpeedCurrent.load()));
    double u = 0.0;
    if (const auto heard = HeardRetimedStep(factor)) {
        u = heard->grid; // a re-timed step's bytes do not tell its time
    } else {
        // The step found on the grid, as the plain marker finds it, from the unrounded position.
        beatmaps::OrderCursor plain;
        u = beatmaps::GridPosition(Tables(), double(position) / double(nSourceBytes), factor, false,
                                   plain);
    }
    // The phase is a float before it is wrapped, as it is kept.
    return float(beatmaps::CycleFraction(double(float(u * double(nLoopsLoaded)))));
}

void COrvexCtrl::PlaceStart(bool bMono, float r) {
    if (!bMono && !(StartFraction > kMinStartFraction)) {
        // Tables were built with the step before step 0, so this one step places the stream at
        // step 0's slice and sets the sync for its end.
        SliceSyncProc(0, m_channel, 0, DWORD(nSlot));
        return;
    }

    const beatmaps::StartPoint start =
        beatmaps::StartInPass(Tables(), bMono ? double(r) : double(StartFraction), nLoops,
                              !bMono && bVariable, double(SpeedFactor()));
    Place(m_channel, start.step, start.jump, start.at, &COrvexCtrl::SliceSyncProc, DWORD(nSlot));
}
