#pragma once

// The control record: everything one embedded control knows. One record; its fields stand in
// the order the record was laid out with (declaration order, which nothing depends on: the
// property exchange and the field dump name their fields one by one), each marked with the
// subsystem that owns it. What the mixing thread reads is the slice sequencer's, and the sound's
// stream is the sound stream's (playback/SoundStream.h, itself a sequencer): a base of the
// record, so their fields keep their names here. The member functions live in control/, one file
// a subsystem; the work they hand on is done by the sequencer and the pure functions of
// beatmaps/, playback/ and display/.

#include "beatmaps/CompanionLoad.h"
#include "beatmaps/CyclePosition.h"
#include "beatmaps/MapEntries.h"
#include "beatmaps/SliceSteps.h"
#include "beatmaps/SliceTables.h"
#include "control/interface/OrvexHostView.h"
#include "platform/audio/bass.h"
#include "platform/framework/ControlBase.h"
#include "platform/framework/File.h"
#include "platform/framework/Types.h"
#include "playback/SliceSequencer.h"
#include "playback/SoundStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Bitmap;
class Surface;
} // namespace gfx

class COrvexCtrl : public framework::ControlBase,
                   public playback::SoundStream,
                   public IOrvexHostView {
public:
    COrvexCtrl();
    ~COrvexCtrl() override;
    COrvexCtrl(const COrvexCtrl&) = delete;
    COrvexCtrl& operator=(const COrvexCtrl&) = delete;

    static constexpr int kInstanceSlots = 64;
    // Both bases bound the transposition; the sequencer plays it.
    using playback::SliceSequencer::kMaxTransposeCents;
    // A start fraction at or below this counts as no start point.
    static constexpr float kMinStartFraction = beatmaps::kMinStartFraction;

    // --- The mixer-read set ---------------------------------------------------------------
    //
    // What the mixing thread reads and writes (the slice tables, the step now sounding, its
    // sync, the speed in force, the step-shaping properties and what the mixer keeps of the
    // steps) is the sequencer's (playback/SliceSequencer.h), with its one handover rule; the
    // record's loads hand it the tables through Install. The stream of the loaded sound and
    // its rate and flags (m_channel, ChannelInfo, LoadedChannelInfo) are the sound stream's.

    // --- The fields, in declaration order --------------------------------------------------

    std::unique_ptr<gfx::Bitmap> OffscreenBitmap; // display: painted into, copied to the window
    BOOL bPropsExchanged = 0;                     // the first property exchange has run
    std::string m_altSoundFilename;               // playback: the file actually streamed
    short nLoopsLoaded = 1;                       // nLoops when the current sound was loaded
    float StartFraction = 0.0f;                   // pointer: start point chosen by a click
    LONG MarkerX = 0;                             // display: marker column at the last full draw
    uint32_t nRepaintTimer = 0;                   // timers: running repaint timer, 0 = none
    short BeatGroupMarks[kBeatGroupEntries] = {}; // display: beat-group boundaries
    std::string strURL;                           // playback: URL last passed to SetURL
    float BeatMap[kMapEntries] = {};              // beat maps: primary map
    float AltBeatMap[kMapEntries] = {};           // beat maps: second map (xp2)
    uint16_t DisplayOrderPos = 0;                 // display: cursor into SliceOrder
    uint16_t AdjustIndex[kMapEntries] = {};       // adjustment: step numbers
    float LastDrawnPos = 0.0f;                    // display: position seen at the last draw
    float AdjustValue[kMapEntries] = {};          // adjustment: target values
    float fSnapThreshold = 0.0f;                  // adjustment: snapping threshold
    uint16_t nSnapDivisions = 0;                  // adjustment: divisions per beat
    uint16_t nAdjustScale = 0;                    // adjustment: divisor of the values
    uint16_t nAdjustLast = 0;                     // adjustment: index of the last pair
    LONG nSlot = 0;                               // instance table: this control's entry
    BOOL bHasSlot = 0;                            // instance table: an entry is held
    BOOL bTimerActive = FALSE;                    // property: event timer runs
    BOOL bTimerBroadcast = FALSE;                 // property: stored and persisted only
    LONG TimerMillisec = 1000;                    // property: event timer period
    BOOL bInitBASS = FALSE;                       // property: start/stop the audio library
    short volume = 256;                           // property: playback volume
    float propSpeed = 0.5f;                       // property: speed factor asked for
    BOOL bTalaTimer = FALSE;                      // property: animate the cycle display
    short nLoopCount = 16;                        // property: beats in one cycle
    short nLoops = 1;                             // property: cycles in one pass
    OLE_COLOR bckgrndColour = 0x00FFFFFF;         // property: display background
    BOOL bSlide = FALSE;                          // property: fade in and out
    double SampleLength = 0.0;                    // property: loop length, 1/300 s units
    double SampleLengthCalc = 0.0;                // property: length found by expansion
    double nSamples = 0.0;                        // property: loop length in samples
    BOOL bSnapMainBeats = 1;                      // property: order-aware marker placement
    BOOL bTalaCount = FALSE;                      // property: show the beat number
    std::string TaalType;                         // property: kept in the setting file
    beatmaps::OrderCursor BeatCursor;             // beats: the beat check's own cursor
    short nHeardMatra = 0;                        // beats: matra last heard, 0 = none since Play
    LONG nHeardCycle = 0;                         // beats: cycles begun since Play
    BOOL bBeatsRunning = FALSE;                   // beats: the beat check runs

    short nSectionFrom = 0; // property: first matra of the looped section
    short nSectionTo = 0;   // property: its last matra; 0 = the whole cycle; the steps they
                            // cover are the sequencer's nSectionSteps

    // --- Instance table -----------------------------------------------------------------

    // The control in entry `index`, or null; safe on any thread.
    static COrvexCtrl* LookupInstance(long index);

    // --- Component identity (control/OrvexInterfaces.cpp) -------------------------------

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
        return ControlBase::QueryInterface(iid, object);
    }
    com::ULONG AddRef() override { return ControlBase::AddRef(); }
    com::ULONG Release() override { return ControlBase::Release(); }
    std::vector<com::CLSID> GetPropertyPages() const override;
    void* GetInterface(const com::IID& iid) override;

    // --- What its host reads (control/HostView.cpp, control/RecordFields.cpp) -----------

    bool IsFieldName(const std::string& name) const override;
    void WriteFields(const std::vector<std::string>& names,
                     IRecordFieldWriter& writer) const override;
    uint32_t SoundChannel() const override;
    uint32_t LoadedRate() const override;
    short CycleBeats() const override;
    short CyclesPerPass() const override;
    std::vector<std::string> FilesRead() const override;
    uint16_t SoundingStep() const override;
    double ShownPassPosition() override;
    float StartPoint() const override;
    void SetStartPoint(float fraction) override;

    // --- Framework hooks (control/) -----------------------------------------------------

    int OnCreate() override;
    void OnDestroy() override;
    void OnResetState() override;
    void DoPropExchange(framework::PropExchange& px) override;
    void OnTimer(uint32_t nIDEvent) override;
    const framework::DispatchMap& GetDispatchMap() const override;
    // The same map, for a host that checks names before it has a control.
    static const framework::DispatchMap& DispatchTable();
    std::string GetEventName(DISPID id) const override;

    // --- Automation methods of the shell (control/) -------------------------------------

    LONG GetStartTime();
    void SetStartTime(LONG time);
    void SetEndTime(LONG time);

    // --- Change handlers (control/) -----------------------------------------------------

    void OnMarksModified();
    void OnbTalaTimerChanged();
    void OnnLoopCountChanged();
    void OnbTalaCountChanged();
    void OnTaalTypeChanged();
    // The section's steps from its matras and the tables now loaded (control/SectionLoop.cpp).
    void OnSectionChanged();

    // --- Timers (control/) --------------------------------------------------------------

    static constexpr uint32_t kEventTimerId = 1;
    static constexpr uint32_t kRepaintTimerId = 2;
    static constexpr uint32_t kRepaintPeriodMs = 40;
    static constexpr DISPID kDispidTimerEvent = 1;
    static constexpr uint32_t kBeatTimerId = 3;

    void StartEventTimer();
    void StopEventTimer();
    void StartRepaintTimer();
    void StopRepaintTimer();

    // --- Beats heard (control/OrvexBeats.cpp): host thread only -------------------------

    // Play starts the beat check when a host listens: the beat being heard fires at once, and
    // each later one when it is heard, checked to the millisecond around its time.
    void StartBeats();
    void StopBeats();
    void CheckHeardBeat();

    // --- Setting file (control/) --------------------------------------------------------

    void ReadSetting();
    void WriteSetting();
    // Where the setting file is: the same for every control.
    static std::string SettingFilePath();

    // --- Playback (control/, over playback/'s sequencer) -------------------------------

    // SetURL's result after a load whose stream could not be created.
    static constexpr short kLoadFailed = -1;
    // The lowest speed factor a variable sound plays at.
    static constexpr float kMinSpeedFactor = beatmaps::kMinSpeedFactor;

    VARIANT_BOOL initBass();
    void freeBass();
    void Play();
    void Stop();
    void SetVolume(short vol);
    short GetVolume();
    void SetRate(float rate);
    float GetRate();
    void SetIsLooping(VARIANT_BOOL bLooping);
    VARIANT_BOOL GetIsLooping();
    LONG GetTime();
    void SetTime(LONG time);
    LONG GetEndTime();
    std::string GetURL();
    short SetURL(const std::string& url, VARIANT_BOOL bLoop, VARIANT_BOOL bMono);
    // What a load does before its stream is created: the loader (beatmaps/CompanionLoad.h)
    // reads strURL's companion files and builds the slice tables; the record keeps what was
    // read and hands the tables to the sequencer. Only while no stream of this control exists.
    void LoadSliceTables();

    // Mixing thread (and SetURL once): no allocation, no I/O, no waiting. The sequencer's
    // advance for the control in entry `user`.
    static void SliceSyncProc(HSYNC handle, DWORD channel, DWORD data, DWORD user);
    // The sequencer's, as hosts read it through the host view. Mixing thread and host thread.
    float SpeedFactor() override { return SliceSequencer::SpeedFactor(); }

private:
    float CyclePhase();
    void PlaceStart(bool bMono, float r);

public:
    // --- Beat maps and slice tables (beatmaps/) -----------------------------------------

    // What became of one companion file at the last lookup; kept for the inspector only.
    using CompanionStatus = beatmaps::ReadStatus;
    using CompanionFileReport = beatmaps::CompanionFileReport;
    using CompanionReport = beatmaps::CompanionReport;
    CompanionReport companionReport; // diagnostics, not persisted

    // The load of beatmaps/ over the record's tables (control/CompanionFiles.cpp).
    void ReadCompanionFiles();
    CompanionStatus ReadBeatMapFile(framework::File& file, float* map);
    void ReadSliceOrderFile(framework::File& file, uint16_t* order);
    void ReadAdjustmentFile();
    BOOL BuildSliceTables();
    void SetSlice(float value, short index);
    VARIANT_BOOL IsVariable();
    // The sequencer's tables, as hosts read them through the host view. Mixing thread too.
    beatmaps::SliceTablesView Tables() const override { return SliceSequencer::Tables(); }

    // strURL without its last three characters: the stem of every companion file name.
    std::string CompanionBase() const;
    // The tables the companion files fill, as the record holds them, and back into it.
    beatmaps::CompanionTables CompanionTablesNow() const;
    void TakeCompanionTables(const beatmaps::CompanionTables& tables);
    // The record's load as one value (what it read, its tables, its report).
    beatmaps::SoundLoad SoundLoadNow() const;

    // --- Display (control/, over display/'s geometry and frame painter) ---------------

    void setBeats(short nGroup, short nSize);
    void OnDraw(gfx::Surface& target, const gfx::Rect& bounds, const gfx::Rect& invalid) override;
    void OnLButtonDown(uint32_t nFlags, gfx::Point point) override;
    // One frame of the cycle on `dc`; a frame whose marker has not moved leaves `dc` untouched.
    void DrawCycle(gfx::Surface& dc, const gfx::Rect& bounds, const gfx::Rect& invalid);
    void FillBackground(gfx::Surface& dc, const gfx::Rect& bounds);
    // Where in its pass (on the time axis of SliceGrid) the heard sound stands, found through
    // `cursor`: the display's cursor for the marker, the beat check's own for beats.
    double HeardPassPosition(beatmaps::OrderCursor& cursor);

private:
    bool bBitmapBlank = false; // OffscreenBitmap is new and holds no frame yet

public:
    // --- Expansion (expand/) ------------------------------------------------------------

    LONG ExpandSoundFile(const std::string& source, const std::string& destination);

private:
    static std::atomic<COrvexCtrl*> instanceTable[kInstanceSlots];
};
