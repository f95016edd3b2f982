#pragma once

// What a host built from these sources reads of a control beyond its automation interface: the
// record's fields by name (the script runner's dump), the step being heard, the loaded sound's
// tables and shape, where the marker stands, the start point a click sets, the files a load
// reads. A control answers it to QueryInterface; the host holds no code of the control, so the
// control it drives is the one its module made. Not an automation interface: it is in no type
// library, and only a host compiled with the module's own compiler may call it.

#include "beatmaps/SliceTables.h"
#include "platform/com/Unknown.h"
#include "platform/framework/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr com::IID IID_IOrvexHostView =
    com::GuidLiteral("{0FCFA610-A0F9-43DE-8BF7-344E26CB9486}");

// Where the dump of the record's fields goes, as one JSON object would take it: an array's
// values come with an empty key, between BeginArray and EndArray.
class IRecordFieldWriter {
public:
    virtual void Null(std::string_view key) = 0;
    virtual void Int(std::string_view key, int64_t value) = 0;
    virtual void Float(std::string_view key, float value) = 0;
    virtual void Double(std::string_view key, double value) = 0;
    virtual void Text(std::string_view key, std::string_view value) = 0;
    virtual void BeginArray(std::string_view key) = 0;
    virtual void EndArray() = 0;

protected:
    ~IRecordFieldWriter() = default;
};

class IOrvexHostView : public com::IUnknown {
public:
    // The control's event Beat (matra, cycle, sam) and the bounds hosts check values against.
    static constexpr DISPID kDispidBeatEvent = 2;
    static constexpr LONG kMaxTransposeCents = 1200;
    static constexpr int kBeatGroupEntries = 32;

    // --- The record's fields, for a dump --------------------------------------------------

    virtual bool IsFieldName(const std::string& name) const = 0;
    // The named fields in the order asked (every field in the record's order when `names` is
    // empty; a name that is no field is left out).
    virtual void WriteFields(const std::vector<std::string>& names,
                             IRecordFieldWriter& writer) const = 0;

    // --- The sound loaded ---------------------------------------------------------------

    // The stream playing the loaded sound, 0 when none; its rate as loaded.
    virtual uint32_t SoundChannel() const = 0;
    virtual uint32_t LoadedRate() const = 0;
    // The slice tables the last load built: the steps, the grid, the pass's bytes, whether the
    // sound can be re-timed.
    virtual beatmaps::SliceTablesView Tables() const = 0;
    // Beats in one cycle, and cycles in one pass of the loop.
    virtual short CycleBeats() const = 0;
    virtual short CyclesPerPass() const = 0;
    // The sound asked for, the file streamed, the WAV and MP3 of the sound's name and its
    // companion files, present or not: what a load reads.
    virtual std::vector<std::string> FilesRead() const = 0;

    // --- Playing ------------------------------------------------------------------------

    // The step now sounding. Any thread, the mixing thread's syncs too: one atomic load.
    virtual uint16_t SoundingStep() const = 0;
    // The speed factor the steps play at.
    virtual float SpeedFactor() = 0;
    // Where in its pass (on the time axis of the grid) the marker now drawn stands; the
    // display's own cursor is left as it is.
    virtual double ShownPassPosition() = 0;

    // --- The start point ------------------------------------------------------------------

    // The fraction of the pass a click on the cycle chose (0 for none); a load starts there.
    // Setting a cycle property clears it, as a click elsewhere would.
    virtual float StartPoint() const = 0;
    virtual void SetStartPoint(float fraction) = 0;

protected:
    ~IOrvexHostView() = default;
};
