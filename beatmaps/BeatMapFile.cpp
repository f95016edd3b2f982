// The MIDI beat map: the note-on times of the second track, as fractions of the last one.

#include "beatmaps/BeatMapFile.h"

namespace beatmaps {

namespace {

constexpr uint32_t kHeaderTag = 0x4D546864; // "MThd"
constexpr uint32_t kTrackTag = 0x4D54726B;  // "MTrk"
constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kNoteOnStatus = 0x90;
constexpr uint8_t kStatusKindMask = 0xF0;
constexpr size_t kNoteOnDataBytes = 2;

// Whether `count` bytes from `cursor` lie wholly inside a buffer of `size` bytes.
bool Fits(size_t cursor, size_t count, size_t size) {
    return cursor <= size && size - cursor >= count;
}

BeatMapReading& Rejected(BeatMapReading& reading) {
    reading.status = ReadStatus::Rejected;
    return reading;
}

} // namespace

std::optional<uint32_t> ReadBigEndian32(size_t& cursor, std::span<const uint8_t> bytes) {
    if (!Fits(cursor, 4, bytes.size()))
        return std::nullopt;
    const uint8_t* b = bytes.data() + cursor;
    cursor += 4;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

std::optional<uint32_t> ReadVarLength(size_t& cursor, std::span<const uint8_t> bytes) {
    // No four-byte limit: companion files in the wild rely on nothing more than the end bit.
    uint32_t value = 0;
    for (size_t at = cursor; at < bytes.size(); ++at) {
        value = value * 128 + (bytes[at] & 0x7F);
        if ((bytes[at] & 0x80) == 0) {
            cursor = at + 1;
            return value;
        }
    }
    return std::nullopt;
}

BeatMapReading ReadBeatMap(std::span<const uint8_t> bytes) {
    BeatMapReading reading;
    const size_t n = bytes.size();
    size_t cursor = 0;

    // Skips `count` bytes; false when that reaches or passes the end.
    auto skip = [&](uint64_t count) {
        if (count >= n - cursor) {
            cursor = n;
            return false;
        }
        cursor += size_t(count);
        return true;
    };
    auto tag = [&](uint32_t expected) {
        const auto value = ReadBigEndian32(cursor, bytes);
        return value && *value == expected;
    };

    if (!tag(kHeaderTag))
        return Rejected(reading);
    const auto headerLength = ReadBigEndian32(cursor, bytes);
    if (!headerLength)
        return Rejected(reading);
    skip(*headerLength);
    if (!tag(kTrackTag))
        return Rejected(reading);
    const auto firstTrackLength = ReadBigEndian32(cursor, bytes);
    if (!firstTrackLength)
        return Rejected(reading);
    skip(*firstTrackLength);
    if (!tag(kTrackTag) || !ReadBigEndian32(cursor, bytes))
        return Rejected(reading);

    // P[0] is time 0 whether or not a note sounds there; times after the last slot are ignored.
    uint32_t positions[kMapEntries] = {};
    int m = 0;
    uint32_t time = 0;
    // The scan runs to the end of the file, through any further tracks as well.
    while (cursor < n) {
        const auto delta = ReadVarLength(cursor, bytes);
        if (!delta || cursor >= n)
            break;
        time += *delta;
        const uint8_t status = bytes[cursor++];
        if (status == kMetaStatus) {
            if (!skip(1))
                break;
            const auto length = ReadVarLength(cursor, bytes);
            if (!length || !skip(*length))
                break;
        } else if ((status & kStatusKindMask) == kNoteOnStatus) {
            // Times never fall (short of a wrap), so the last one is the only one to compare.
            if (time != positions[m] && m + 1 < kMapEntries)
                positions[++m] = time;
            // Key and velocity are not examined; a note-on cut off by the end still counts.
            if (!skip(kNoteOnDataBytes))
                break;
        }
        // Any other byte is an event of its own: the next byte is a delta time again.
    }

    // No span to divide by: the file is no map at all. (P[m] is 0 only after a time wrap.)
    if (m == 0 || positions[m] == 0) {
        reading.status = ReadStatus::NoBeats;
        return reading;
    }
    const double last = positions[m];
    for (int k = 0; k <= m; ++k)
        reading.map[size_t(k)] = float(double(positions[k]) / last);
    reading.nEntries = uint16_t(m + 1);
    reading.status = ReadStatus::Read;
    return reading;
}

} // namespace beatmaps
