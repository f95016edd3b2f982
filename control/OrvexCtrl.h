#pragma once

// The control record: everything one embedded control knows. One record; its fields stand in
// the order the record was laid out with (declaration order, which nothing depends on: the
// property exchange and the field dump name their fields one by one), each marked with the
// subsystem that owns it. The member functions live in control/, one file a subsystem; the
// work they hand on is done by the pure functions of beatmaps/, playback/ and display/.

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

class COrvexCtrl : public framework::ControlBase, public IOrvexHostView {
public:
    COrvexCtrl();
    ~COrvexCtrl() override;
    COrvexCtrl(const COrvexCtrl&) = delete;
    COrvexCtrl& operator=(const COrvexCtrl&) = delete;

    static constexpr int kInstanceSlots = 64;
    static constexpr int kMapEntries = beatmaps::kMapEntries;
    // A start fraction at or below this counts as no start point (compared as a 32-bit float):
    // loading and the painter both use it, so a start point is loaded as it is drawn.
    static constexpr float kMinStartFraction = 0.1f;

    // --- The mixer-read set ---------------------------------------------------------------
    //
    // What the mixing thread reads (SliceSyncProc, through Tables()): nGridSteps,
    // nSourceSlices, SliceOrder, SliceStarts, SliceGrid, nSourceBytes, nLoopBytes, bVariable,
    // bSliceOrder and fMaxSpeed, marked [mixer] below, besides the atomics: nCurrentStep, hSync
    // and propSpeedCurrent; the step-shaping properties nJoinFadeMs, nSliceEnd and
    // nTransposeCents; and what StartStep keeps of the steps it shapes, nBaseRate,
    // nFrameBytes, nCentsInForce, nTransposeCarry and nTransposeHeard. The one rule for the plain
    // fields: they are written only by a load (SetURL through LoadSliceTables, and the lengths
    // right after the stream is created), after the old stream is freed and before the new stream's
    // first slice-end sync is set. The engine guarantees that once BASS_StreamFree (or
    // BASS_ChannelRemoveSync) has returned on another thread, that stream's sync callback is not
    // running and will not run again; a new stream runs no callback before its sync is set, and
    // setting it publishes what was written before. Hosts never write the set: they go through the
    // dispatch interface or the control's own methods.

    // --- The fields, in declaration order --------------------------------------------------

    std::unique_ptr<gfx::Bitmap> OffscreenBitmap; // display: painted into, copied to the window
    BOOL bPropsExchanged = 0;                     // the first property exchange has run
    int64_t nLoopBytes = 10000;                   // [mixer] playback: bytes of one pass of the loop
    int64_t nSourceBytes = 10000;                 // [mixer] beat maps: scale of SliceStarts
    std::string m_altSoundFilename;               // playback: the file actually streamed
    float fMaxSpeed = 1.0f;                       // [mixer] slice order: speed cap
    BOOL bSliceOrder = 0;       // [mixer] a slice order file was read at the last load
    short nLoopsLoaded = 1;     // nLoops when the current sound was loaded
    float StartFraction = 0.0f; // pointer: start point chosen by a click
    LONG MarkerX = 0;           // display: marker column at the last full draw
    uint32_t nRepaintTimer = 0; // timers: running repaint timer, 0 = none
    short BeatGroupMarks[kBeatGroupEntries] = {}; // display: beat-group boundaries
    DWORD m_channel = 0;                          // playback: stream of the loaded sound
    BASS_CHANNELINFO ChannelInfo = {};            // playback: current rate and flags
    BASS_CHANNELINFO LoadedChannelInfo = {};      // playback: ChannelInfo as loaded
    std::string strURL;                           // playback: URL last passed to SetURL
    float BeatMap[kMapEntries] = {};              // beat maps: primary map
    float AltBeatMap[kMapEntries] = {};           // beat maps: second map (xp2)
    uint16_t DisplayOrderPos = 0;                 // display: cursor into SliceOrder
    uint16_t SliceOrder[kMapEntries] = {};        // [mixer] slice order: source slice of each step
    uint16_t AdjustIndex[kMapEntries] = {};       // adjustment: step numbers
    float LastDrawnPos = 0.0f;                    // display: position seen at the last draw
    float SliceGrid[kMapEntries] = {};            // [mixer] slice tables: timing grid of the steps
    float AdjustValue[kMapEntries] = {};          // adjustment: target values
    float SliceStarts[kMapEntries] = {};       // [mixer] slice tables: source positions of slices
    float fSnapThreshold = 0.0f;               // adjustment: snapping threshold
    uint16_t nSnapDivisions = 0;               // adjustment: divisions per beat
    uint16_t nAdjustScale = 0;                 // adjustment: divisor of the values
    uint16_t nAdjustLast = 0;                  // adjustment: index of the last pair
    std::atomic<uint16_t> nCurrentStep{0};     // sequencer: the step now sounding
    uint16_t nGridSteps = 20;                  // [mixer] slice tables: play steps per pass
    uint16_t nSourceSlices = 20;               // [mixer] slice tables: source slices
    BOOL bVariable = 0;                        // [mixer] slice tables: the sound can be re-timed
    std::atomic<DWORD> hSync{0};               // sequencer: the slice-end sync now set
    LONG nSlot = 0;                            // instance table: this control's entry
    BOOL bHasSlot = 0;                         // instance table: an entry is held
    BOOL bTimerActive = FALSE;                 // property: event timer runs
    BOOL bTimerBroadcast = FALSE;              // property: stored and persisted only
    LONG TimerMillisec = 1000;                 // property: event timer period
    BOOL bInitBASS = FALSE;                    // property: start/stop the audio library
    short volume = 256;                        // property: playback volume
    float propSpeed = 0.5f;                    // property: speed factor asked for
    std::atomic<float> propSpeedCurrent{0.5f}; // property: speed factor in force
    BOOL bTalaTimer = FALSE;                   // property: animate the cycle display
    short nLoopCount = 16;                     // property: beats in one cycle
    short nLoops = 1;                          // property: cycles in one pass
    OLE_COLOR bckgrndColour = 0x00FFFFFF;      // property: display background
    BOOL bSlide = FALSE;                       // property: fade in and out
    double SampleLength = 0.0;                 // property: loop length, 1/300 s units
    double SampleLengthCalc = 0.0;             // property: length found by expansion
    double nSamples = 0.0;                     // property: loop length in samples
    BOOL bSnapMainBeats = 1;                   // property: order-aware marker placement
    BOOL bTalaCount = FALSE;                   // property: show the beat number
    std::string TaalType;                      // property: kept in the setting file
    std::atomic<short> nJoinFadeMs{0};         // property: ms of the crossfade at each jump
    std::atomic<short> nSliceEnd{0};           // property: what a step plays past its slice
    std::atomic<LONG> nTransposeCents{0};      // property: key change, the tempo kept
    beatmaps::OrderCursor BeatCursor;          // beats: the beat check's own cursor
    short nHeardMatra = 0;                     // beats: matra last heard, 0 = none since Play
    LONG nHeardCycle = 0;                      // beats: cycles begun since Play
    BOOL bBeatsRunning = FALSE;                // beats: the beat check runs

    short nSectionFrom = 0; // property: first matra of the looped section
    short nSectionTo = 0;   // property: its last matra; 0 = the whole cycle
    // The steps nSectionFrom..nSectionTo cover (beatmaps::PackSection), kWholeCycle when none:
    // written by the host thread, read by the sequencer at each step (one of the mixer-read set).
    std::atomic<uint32_t> nSectionSteps{0xFFFFFFFFu};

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
    std::string SettingFilePath();

    // --- Playback (control/, over playback/'s step plan) -------------------------------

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
    // What a load does before its stream is created: the companion files of strURL are read and
    // the slice tables built. Only while no stream of this control exists.
    void LoadSliceTables();

    // Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
    static void SliceSyncProc(HSYNC handle, DWORD channel, DWORD data, DWORD user);
    // Mixing thread and host thread.
    float SpeedFactor() override;

    // The ranges the join, slice-end and transposition properties play within (stored as the
    // host puts them, played as the nearest end of the range).
    static constexpr short kMaxJoinFadeMs = 50;
    static constexpr short kSliceEndRunOn = 0;
    static constexpr short kSliceEndGate = 1;
    static constexpr short kSliceEndExtend = 2;
    // A gate fades out over at least this long.
    static constexpr DWORD kMinGateMs = 2;

    // Step shaping (control/StepShaping.cpp). Mixing thread (and SetURL): moves `channel` to
    // step q, whose slice starts at byte `jump`, at byte `from` (the slice start, or a place a
    // load starts inside it), joined, ended and transposed as the properties say, and returns
    // the byte where the step ends: `end` at 0 cents, else where it lasts as long in time.
    int64_t StartStep(DWORD channel, uint16_t q, int64_t jump, int64_t from, int64_t end,
                      bool placed);
    // Mixing thread: takes into the carry what the step now ending, planned to last `planned`
    // frames, took.
    void TakeTransposeCarry(DWORD channel, int64_t planned);
    // Host thread: the rate SetRate gave (hz), as the channel plays it under the transposition
    // of the step now sounding.
    int TransposedRate(int64_t hz) const;
    // Host thread: a new stream's rate and format, before its first step.
    void BeginSteps();

    // The step being heard and where it has got to on the time axis of SliceGrid, when that
    // step was re-timed (transposed or given a tail) or plays slower than written (`factor`,
    // the speed factor that scales its time, above 1), so that the byte position cannot tell.
    struct HeardStep {
        uint16_t step = 0;
        double grid = 0.0;
    };
    std::optional<HeardStep> HeardRetimedStep(double factor);

    // What the mixing thread keeps of the steps it shapes; loading resets them while no
    // stream plays.
    std::atomic<DWORD> nBaseRate{0};    // the rate SetRate gave, or the sound's own
    std::atomic<DWORD> nFrameBytes{4};  // bytes of one frame of the stream
    std::atomic<LONG> nCentsInForce{0}; // transposition of the step now sounding
    // Frames (of the sound at nBaseRate) transposed steps ran over so far, as the mixer heard
    // them, and the frames the step now sounding was planned to last, 0 when not transposed.
    std::atomic<double> nTransposeCarry{0.0};
    std::atomic<int64_t> nTransposeHeard{0};
    double StartStepOffset = 0.0; // host thread: a placed start's offset into its step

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
    // The mixer-read set's tables as the step arithmetic and the display position take them.
    // Mixing thread too: no allocation, no I/O, no waiting.
    beatmaps::SliceTablesView Tables() const override;

    // strURL without its last three characters: the stem of every companion file name.
    std::string CompanionBase() const;
    // The tables the companion files fill, as the record holds them, and back into it.
    beatmaps::CompanionTables CompanionTablesNow() const;
    void TakeCompanionTables(const beatmaps::CompanionTables& tables);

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
    // The channel's position as a fraction of nSourceBytes, rounded to a float.
    double SoundFraction();
    bool bBitmapBlank = false; // OffscreenBitmap is new and holds no frame yet

public:
    // --- Expansion (expand/) ------------------------------------------------------------

    LONG ExpandSoundFile(const std::string& source, const std::string& destination);

private:
    static std::atomic<COrvexCtrl*> instanceTable[kInstanceSlots];
};
