#pragma once

// Expands a compressed sound into a 16-bit PCM WAV file beside it, through the audio library's
// decoding streams. The control and the console tool share this routine; they differ in how
// they report and whether they apply a gain.
//
// The WAV appears under its name only when it is complete, and never over anything that has
// the name already (NewFile), so an interrupted expansion leaves no WAV behind for later
// expansions to refuse to replace, and no existing file, link or folder is ever replaced. A
// destination that is there but may not be read is reported as one that cannot be saved.

#include "platform/audio/bass.h"

#include <cstdint>
#include <functional>
#include <string>

namespace expand {

// What ExpandToWav returns: 0 when the destination exists already (nothing is decoded), 1 in
// every other case, success and failure alike.
constexpr int32_t kDestinationExists = 0;
constexpr int32_t kExpanded = 1;

constexpr DWORD kDecodeBufferBytes = 20000;

struct ExpansionStyle {
    // Reports a failure to the user (message box or console); the text is given exactly.
    std::function<void(const std::string&)> report;
    // Texts reported; an empty text reports nothing.
    std::string sourceFailed;      // the source does not open as a stream ("%u" = handle)
    std::string destinationExists; // the destination is there already
    std::string cannotSave;        // the destination cannot be created (or is unreadable)
    // Called once the decoding stream has opened, before the destination is looked at.
    std::function<void(HSTREAM stream, QWORD length)> opened;
    // When set, every 16-bit sample is scaled by this gain (clamped to -32767 .. 32767).
    const float* gain = nullptr;
    // When the sound is loaded right after its expansion: with no gain, or a gain of exactly
    // 1.0, the decoded samples are handed to the audio library once the WAV is in place, so
    // that the load takes them instead of reading the WAV back.
    bool handOverToLoad = false;
};

// How one expansion ended.
enum class Outcome {
    Expanded,          // the WAV is in place (a decoding error keeps what was decoded before it)
    DestinationExists, // something readable has the name: nothing decoded or written
    SourceFailed,      // the source does not open as a stream
    CannotSave,        // the WAV could not be written or put into place
};

Outcome ExpandSound(const std::string& source, const std::string& destination,
                    const ExpansionStyle& style);

// Reports the outcome's text in the style's words (nothing for Expanded) and returns it.
Outcome Reported(const ExpansionStyle& style, Outcome outcome);

// ExpandSound's outcome as the routine's result.
int32_t ExpandToWav(const std::string& source, const std::string& destination,
                    const ExpansionStyle& style);

// The 44-byte header of a 16-bit (or 8-bit) PCM WAV with both sizes 0.
void WriteWavHeader(uint8_t (&header)[44], const BASS_CHANNELINFO& info);

// The gain step, over the whole 16-bit samples of `bytes` bytes of data.
void ApplyGain(uint8_t* data, DWORD bytes, float gain);

// The gain step at a gain of 1.0, without floating point: -32768 becomes -32767, every other
// sample stays.
void LiftLowestSample(uint8_t* data, DWORD bytes);

} // namespace expand
