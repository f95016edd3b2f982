// The automation interface _DOrvex and the event interface _DOrvexEvents.

#include "control/OrvexCtrl.h"

using framework::VarType;

namespace {

// Ties the ids and names a host uses to the record's fields and methods, and holds the small
// handlers that run on property changes. The table is built once and shared by all controls, since
// it stores pointers to members and not to any one object. Most handlers mark the control
// modified; those that affect the cycle display also drop the start point and ask for a repaint.
framework::DispatchMap BuildDispatchMap() {
    framework::DispatchMap map;
    framework::DispatchMapBuilder<COrvexCtrl> b(map);
    using C = COrvexCtrl;

    // Hosts may bind to the number instead of the name, so an id in use must keep its meaning.
    // propSpeedCurrent is the one property listed without a change handler. Both section ends
    // share OnSectionChanged, because the steps covered depend on the pair.
    b.Property(1, "bTimerActive", VarType::Bool, &C::bTimerActive, &C::OnMarksModified)
        .Property(2, "bTimerBroadcast", VarType::Bool, &C::bTimerBroadcast, &C::OnMarksModified)
        .Property(3, "TimerMillisec", VarType::Long, &C::TimerMillisec, &C::OnMarksModified)
        .Property(14, "bInitBASS", VarType::Bool, &C::bInitBASS, &C::OnMarksModified)
        .Property(15, "volume", VarType::Short, &C::volume, &C::OnMarksModified)
        .Property(16, "propSpeed", VarType::Float, &C::propSpeed, &C::OnMarksModified)
        .Property(17, "propSpeedCurrent", VarType::Float, &C::propSpeedCurrent)
        .Property(18, "bTalaTimer", VarType::Bool, &C::bTalaTimer, &C::OnbTalaTimerChanged)
        .Property(19, "nLoopCount", VarType::Short, &C::nLoopCount, &C::OnnLoopCountChanged)
        .Property(20, "nLoops", VarType::Short, &C::nLoops, &C::OnMarksModified)
        .Property(21, "bckgrndColour", VarType::Color, &C::bckgrndColour, &C::OnMarksModified)
        .Property(22, "bSlide", VarType::Bool, &C::bSlide, &C::OnMarksModified)
        .Property(23, "SampleLength", VarType::Double, &C::SampleLength, &C::OnMarksModified)
        .Property(24, "SampleLengthCalc", VarType::Double, &C::SampleLengthCalc,
                  &C::OnMarksModified)
        .Property(25, "nSamples", VarType::Double, &C::nSamples, &C::OnMarksModified)
        .Property(31, "bSnapMainBeats", VarType::Bool, &C::bSnapMainBeats, &C::OnMarksModified)
        .Property(32, "bTalaCount", VarType::Bool, &C::bTalaCount, &C::OnbTalaCountChanged)
        .Property(33, "TaalType", VarType::Text, &C::TaalType, &C::OnTaalTypeChanged)
        .Property(71, "nJoinFadeMs", VarType::Short, &C::nJoinFadeMs, &C::OnMarksModified)
        .Property(72, "nSliceEnd", VarType::Short, &C::nSliceEnd, &C::OnMarksModified)
        .Property(73, "nTransposeCents", VarType::Long, &C::nTransposeCents, &C::OnMarksModified)
        .Property(74, "nSectionFrom", VarType::Short, &C::nSectionFrom, &C::OnSectionChanged)
        .Property(75, "nSectionTo", VarType::Short, &C::nSectionTo, &C::OnSectionChanged);

    // The listed types must follow the member's signature in order, with the result first: SetURL
    // returns a Short and takes Text, Bool, Bool. Empty stands for a void result.
    b.Method(49, "SetRate", VarType::Empty, &C::SetRate, {VarType::Float})
        .Method(50, "GetRate", VarType::Float, &C::GetRate)
        .Method(51, "GetURL", VarType::Text, &C::GetURL)
        .Method(52, "GetEndTime", VarType::Long, &C::GetEndTime)
        .Method(53, "SetEndTime", VarType::Empty, &C::SetEndTime, {VarType::Long})
        .Method(54, "GetStartTime", VarType::Long, &C::GetStartTime)
        .Method(55, "SetStartTime", VarType::Empty, &C::SetStartTime, {VarType::Long})
        .Method(56, "GetTime", VarType::Long, &C::GetTime)
        .Method(57, "SetTime", VarType::Empty, &C::SetTime, {VarType::Long})
        .Method(58, "GetVolume", VarType::Short, &C::GetVolume)
        .Method(59, "SetVolume", VarType::Empty, &C::SetVolume, {VarType::Short})
        .Method(60, "GetIsLooping", VarType::Bool, &C::GetIsLooping)
        .Method(61, "SetIsLooping", VarType::Empty, &C::SetIsLooping, {VarType::Bool})
        .Method(62, "Stop", VarType::Empty, &C::Stop)
        .Method(63, "Play", VarType::Empty, &C::Play)
        .Method(64, "initBass", VarType::Bool, &C::initBass)
        .Method(65, "freeBass", VarType::Empty, &C::freeBass)
        .Method(66, "SetSlice", VarType::Empty, &C::SetSlice, {VarType::Float, VarType::Short})
        .Method(67, "IsVariable", VarType::Bool, &C::IsVariable)
        .Method(68, "setBeats", VarType::Empty, &C::setBeats, {VarType::Short, VarType::Short})
        .Method(69, "SetURL", VarType::Short, &C::SetURL,
                {VarType::Text, VarType::Bool, VarType::Bool});
    return map;
}

} // namespace

const framework::DispatchMap& COrvexCtrl::DispatchTable() {
    // A local static is built on the first call, and the language makes that safe when threads
    // race. Callers may keep the reference for the life of the program.
    static const framework::DispatchMap map = BuildDispatchMap();
    return map;
}

const framework::DispatchMap& COrvexCtrl::GetDispatchMap() const {
    return DispatchTable();
}

// Knows two events, Timer and Beat; any other id gives an empty string.
std::string COrvexCtrl::GetEventName(DISPID id) const {
    if (id == kDispidTimerEvent)
        return "Timer";
    return id == kDispidBeatEvent ? "Beat" : std::string();
}

// The start is fixed at 0, so a value given to SetStartTime does not read back.
LONG COrvexCtrl::GetStartTime() {
    return 0;
}

// The argument is dropped, yet the method keeps its table entry, so a host's call by name or id
// still resolves.
void COrvexCtrl::SetStartTime(LONG) {}

void COrvexCtrl::SetEndTime(LONG) {}

// Only records that there is something to save. It asks for no repaint and touches no timer: a new
// bckgrndColour, for example, is picked up when DrawCycle next reads it.
void COrvexCtrl::OnMarksModified() {
    SetModifiedFlag();
}

void COrvexCtrl::OnnLoopCountChanged() {
    // A fraction means another beat once the count changes: in a single cycle, 0.5 lies 8 beats
    // into 16 but 6 beats into 12. The reset therefore happens even before the first paint.
    StartFraction = 0.0f;
    // Before the first paint the change is not the user's: the host is still setting up.
    if (OffscreenBitmap) {
        // OnDraw creates the bitmap this test looks at, so a null one means nothing has been
        // painted yet.
        InvalidateControl();
        SetModifiedFlag();
    }
}

// Unlike OnnLoopCountChanged, this marks the control modified even before the first paint. The
// repaint is needed because bTalaCount is an input to the geometry DrawCycle computes.
void COrvexCtrl::OnbTalaCountChanged() {
    StartFraction = 0.0f;
    InvalidateControl();
    SetModifiedFlag();
}

// TaalType lives in the setting file, whose path is the same for every control, so it is written
// at once. A control constructed later calls ReadSetting and so reads that file.
void COrvexCtrl::OnTaalTypeChanged() {
    WriteSetting();
}
