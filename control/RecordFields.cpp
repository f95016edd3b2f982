// The record's fields by name, for a host's dump: BOOL as 0/1, arrays as arrays, a channel's
// info as the array of its members, the bitmap as its size.

#include "control/OrvexCtrl.h"
#include "platform/gfx/Bitmap.h"

#include <functional>
#include <utility>

namespace {

using Writer = std::function<void(const COrvexCtrl&, std::string_view, IRecordFieldWriter&)>;

// N comes from the array's own type, so the whole array is written, entries not in use included.
// Elements go out with an empty key, as the writer expects between BeginArray and EndArray.
template <class T, size_t N>
void WriteArray(IRecordFieldWriter& out, std::string_view key, const T (&values)[N]) {
    out.BeginArray(key);
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>)
            out.Float({}, v);
        else
            out.Int({}, v);
    }
    out.EndArray();
}

// The members have no names in the output, so a reader knows them by position alone: keep this
// order. A 44100 Hz stereo channel begins 44100, 2.
void WriteChannelInfo(IRecordFieldWriter& out, std::string_view key, const BASS_CHANNELINFO& info) {
    out.BeginArray(key);
    // The casts give the braced list one element type, without which the loop would not compile.
    for (const int64_t member : {int64_t(info.freq), int64_t(info.chans), int64_t(info.flags),
                                 int64_t(info.ctype), int64_t(info.origres)})
        out.Int({}, member);
    out.EndArray();
}

// The writer returned holds a pointer to the member, not a value, so one table entry serves every
// control and reads the field at the time of the dump. Whatever is neither text nor floating goes
// out as a 64-bit integer: a colour of 0x00FFFFFF is written as 16777215.
template <class T> Writer Scalar(T COrvexCtrl::*field) {
    return [field](const COrvexCtrl& c, std::string_view key, IRecordFieldWriter& out) {
        const T& v = c.*field;
        // This must stay if constexpr: the branches not taken are dropped for each T, and a
        // std::string could not be cast to int64_t.
        if constexpr (std::is_same_v<T, std::string>)
            out.Text(key, v);
        else if constexpr (std::is_same_v<T, float>)
            out.Float(key, v);
        else if constexpr (std::is_same_v<T, double>)
            out.Double(key, v);
        else
            out.Int(key, int64_t(v));
    };
}

template <class T> Writer Atomic(std::atomic<T> COrvexCtrl::*field) {
    return [field](const COrvexCtrl& c, std::string_view key, IRecordFieldWriter& out) {
        // One load per field. Other threads may write between two loads, so atomic fields in one
        // dump need not belong to the same moment.
        const T v = (c.*field).load();
        if constexpr (std::is_same_v<T, float>)
            out.Float(key, v);
        else
            out.Int(key, int64_t(v));
    };
}

// The member pointer carries the array's length, which WriteArray needs; passed on as a plain
// pointer it would be lost.
template <class T, size_t N> Writer Array(T (COrvexCtrl::*field)[N]) {
    return [field](const COrvexCtrl& c, std::string_view key, IRecordFieldWriter& out) {
        WriteArray(out, key, c.*field);
    };
}

// A struct has no conversion to int64_t, so channel info cannot go through Scalar.
Writer Info(BASS_CHANNELINFO COrvexCtrl::*field) {
    return [field](const COrvexCtrl& c, std::string_view key, IRecordFieldWriter& out) {
        WriteChannelInfo(out, key, c.*field);
    };
}

// The one list behind both IsFieldName and WriteFields: a field added here is known to both, and
// its place here is its place in a full dump. The key is free text, which the compiler does not
// check against the member beside it.
const std::vector<std::pair<std::string, Writer>>& Fields() {
    using C = COrvexCtrl;
    // Built on the first call and shared by all controls after that, which works because the
    // writers hold no control of their own.
    static const std::vector<std::pair<std::string, Writer>> fields = {
        {"OffscreenBitmap",
         [](const C& c, std::string_view key, IRecordFieldWriter& out) {
             // Without a bitmap the field is still written, as null, so its key is present in
             // every full dump.
             if (!c.OffscreenBitmap) {
                 out.Null(key);
                 return;
             }
             // Width first, then height: a bitmap 640 wide and 200 high gives [640, 200].
             out.BeginArray(key);
             out.Int({}, c.OffscreenBitmap->Width());
             out.Int({}, c.OffscreenBitmap->Height());
             out.EndArray();
         }},
        {"bPropsExchanged", Scalar(&C::bPropsExchanged)},
        {"nLoopBytes", Scalar(&C::nLoopBytes)},
        {"nSourceBytes", Scalar(&C::nSourceBytes)},
        {"m_altSoundFilename", Scalar(&C::m_altSoundFilename)},
        {"fMaxSpeed", Scalar(&C::fMaxSpeed)},
        {"bSliceOrder", Scalar(&C::bSliceOrder)},
        {"nLoopsLoaded", Scalar(&C::nLoopsLoaded)},
        {"StartFraction", Scalar(&C::StartFraction)},
        {"MarkerX", Scalar(&C::MarkerX)},
        {"nRepaintTimer", Scalar(&C::nRepaintTimer)},
        {"BeatGroupMarks", Array(&C::BeatGroupMarks)},
        {"m_channel", Scalar(&C::m_channel)},
        {"ChannelInfo", Info(&C::ChannelInfo)},
        {"LoadedChannelInfo", Info(&C::LoadedChannelInfo)},
        {"strURL", Scalar(&C::strURL)},
        {"BeatMap", Array(&C::BeatMap)},
        {"AltBeatMap", Array(&C::AltBeatMap)},
        {"DisplayOrderPos", Scalar(&C::DisplayOrderPos)},
        {"SliceOrder", Array(&C::SliceOrder)},
        {"AdjustIndex", Array(&C::AdjustIndex)},
        {"LastDrawnPos", Scalar(&C::LastDrawnPos)},
        {"SliceGrid", Array(&C::SliceGrid)},
        {"AdjustValue", Array(&C::AdjustValue)},
        {"SliceStarts", Array(&C::SliceStarts)},
        {"fSnapThreshold", Scalar(&C::fSnapThreshold)},
        {"nSnapDivisions", Scalar(&C::nSnapDivisions)},
        {"nAdjustScale", Scalar(&C::nAdjustScale)},
        {"nAdjustLast", Scalar(&C::nAdjustLast)},
        {"nCurrentStep", Atomic(&C::nCurrentStep)},
        {"nGridSteps", Scalar(&C::nGridSteps)},
        {"nSourceSlices", Scalar(&C::nSourceSlices)},
        {"bVariable", Scalar(&C::bVariable)},
        {"hSync", Atomic(&C::hSync)},
        {"nSlot", Scalar(&C::nSlot)},
        {"bHasSlot", Scalar(&C::bHasSlot)},
        {"bTimerActive", Scalar(&C::bTimerActive)},
        {"bTimerBroadcast", Scalar(&C::bTimerBroadcast)},
        {"TimerMillisec", Scalar(&C::TimerMillisec)},
        {"bInitBASS", Scalar(&C::bInitBASS)},
        {"volume", Scalar(&C::volume)},
        {"propSpeed", Scalar(&C::propSpeed)},
        {"propSpeedCurrent", Atomic(&C::propSpeedCurrent)},
        {"bTalaTimer", Scalar(&C::bTalaTimer)},
        {"nLoopCount", Scalar(&C::nLoopCount)},
        {"nLoops", Scalar(&C::nLoops)},
        {"bckgrndColour", Scalar(&C::bckgrndColour)},
        {"bSlide", Scalar(&C::bSlide)},
        {"SampleLength", Scalar(&C::SampleLength)},
        {"SampleLengthCalc", Scalar(&C::SampleLengthCalc)},
        {"nSamples", Scalar(&C::nSamples)},
        {"bSnapMainBeats", Scalar(&C::bSnapMainBeats)},
        {"bTalaCount", Scalar(&C::bTalaCount)},
        {"TaalType", Scalar(&C::TaalType)},
    };
    return fields;
}

} // namespace

// The match is exact, case included. WriteFields passes over unknown names without a word, so this
// is how a caller can tell a misspelt one.
bool COrvexCtrl::IsFieldName(const std::string& name) const {
    for (const auto& [field, writer] : Fields())
        if (field == name)
            return true;
    return false;
}

// Asked for "volume", "nosuch", "nSlot", it writes volume and then nSlot, though nSlot stands
// earlier in the table. A name given twice is written twice, so a caller that needs unique keys
// must pass unique names.
void COrvexCtrl::WriteFields(const std::vector<std::string>& names,
                             IRecordFieldWriter& writer) const {
    // An empty list means everything, not nothing: a caller whose own filtering leaves no names
    // gets the full dump.
    if (names.empty()) {
        for (const auto& [name, write] : Fields())
            write(*this, name, writer);
        return;
    }
    // In the order asked for.
    for (const auto& wanted : names)
        for (const auto& [name, write] : Fields())
            if (name == wanted)
                write(*this, name, writer);
}
