/*
 * Maps field names to small functions that each write one field of a control as JSON. Helper
 * templates build those functions from member pointers, so the field's declared type picks the
 * JSON form at compile time and a table row needs just a name and a member. The table is the
 * single source for both the name check and the dump, and its order is the order of a full dump.
 * Fields are read one after another from a live control, without a lock taken here.
 */
#include "hosts/orvex-host/FieldDump.h"

#include "platform/gfx/Bitmap.h"

#include <functional>
#include <utility>

namespace host {

namespace {

using Writer = std::function<void(const COrvexCtrl&, const std::string&, JsonWriter&)>;

// The length is deduced from the array's own type, so every element is written, including those
// past the part currently in use.
template <class T, size_t N>
void WriteArray(JsonWriter& json, const std::string& key, const T (&values)[N]) {
    json.BeginArray(key);
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>)
            json.Float(v);
        else
            json.Int(v);
    }
    json.EndArray();
}

// The five numbers carry no keys, so readers depend on their position: frequency, channels, flags,
// type, original resolution. Changing the order changes the meaning of the output.
void WriteChannelInfo(JsonWriter& json, const std::string& key, const BASS_CHANNELINFO& info) {
    json.BeginArray(key)
        .Int(info.freq)
        .Int(info.chans)
        .Int(info.flags)
        .Int(info.ctype)
        .Int(info.origres)
        .EndArray();
}

// A field of the record, or of the sequencer it is.
template <class T, class B> Writer Scalar(T B::*field) {
    // The class B is deduced apart from T because a pointer to an inherited member has the base
    // class in its type, even when spelled through COrvexCtrl. The closure holds just the member
    // pointer; the control is supplied at each call, so one table serves every control.
    return [field](const COrvexCtrl& c, const std::string& key, JsonWriter& json) {
        const T& v = c.*field;
        // The branches must be `if constexpr`: a string has no cast to int64_t, so an ordinary
        // `if` would not compile. Types that are not text or floating point take the last branch,
        // where widening to 64 bits keeps an unsigned 32-bit 4294967295 from turning into -1.
        if constexpr (std::is_same_v<T, std::string>)
            json.String(key, v);
        else if constexpr (std::is_same_v<T, float>)
            json.Float(key, v);
        else if constexpr (std::is_same_v<T, double>)
            json.Double(key, v);
        else
            json.Int(key, int64_t(v));
    };
}

template <class T, class B> Writer Atomic(std::atomic<T> B::*field) {
    return [field](const COrvexCtrl& c, const std::string& key, JsonWriter& json) {
        // One load gives a whole value even if another thread is storing. Two atomic fields are
        // loaded separately, so a dump can pair values from different moments.
        const T v = (c.*field).load();
        if constexpr (std::is_same_v<T, float>)
            json.Float(key, v);
        else
            json.Int(key, int64_t(v));
    };
}

// Taking a pointer to the whole array keeps N in the type; a plain element pointer would lose the
// length that WriteArray deduces.
template <class T, size_t N, class B> Writer Array(T (B::*field)[N]) {
    return [field](const COrvexCtrl& c, const std::string& key, JsonWriter& json) {
        WriteArray(json, key, c.*field);
    };
}

// Without a template there is nothing to deduce, so a pointer to a base's member would convert to
// this parameter type by itself.
Writer Info(BASS_CHANNELINFO COrvexCtrl::*field) {
    return [field](const COrvexCtrl& c, const std::string& key, JsonWriter& json) {
        WriteChannelInfo(json, key, c.*field);
    };
}

const std::vector<std::pair<std::string, Writer>>& Fields() {
    using C = COrvexCtrl;
    // Built on the first call and shared afterwards; C++ makes that first initialization happen
    // once even if threads race to it. A new field needs one row here, and its key should match
    // the member's name, since the text and the pointer are not checked against each other.
    static const std::vector<std::pair<std::string, Writer>> fields = {
        {"OffscreenBitmap",
         [](const C& c, const std::string& key, JsonWriter& json) {
             // A bitmap is an object behind a pointer, so it gets a writer of its own: a size such
             // as [640,120], without pixels. A missing one is written as null, which keeps the key
             // present in a full dump.
             if (!c.OffscreenBitmap) {
                 json.Null(key);
                 return;
             }
             json.BeginArray(key)
                 .Int(c.OffscreenBitmap->Width())
                 .Int(c.OffscreenBitmap->Height())
                 .EndArray();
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

// The match is exact, case included. WriteFields passes over a name it does not know without a
// word, so this is the way to find a misspelt one beforehand.
bool IsFieldName(const std::string& name) {
    for (const auto& [field, writer] : Fields())
        if (field == name)
            return true;
    return false;
}

void WriteFields(const COrvexCtrl& ctrl, const std::vector<std::string>& names, JsonWriter& json) {
    if (names.empty()) {
        // A full dump follows the table, so moving a row moves its key in the output.
        for (const auto& [name, writer] : Fields())
            writer(ctrl, name, json);
        return;
    }
    // In the order asked for.
    for (const auto& wanted : names)
        for (const auto& [name, writer] : Fields())
            if (name == wanted)
                writer(ctrl, name, json);
}

} // namespace host
