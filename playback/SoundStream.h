#pragma once

// The sound's stream for a sequencer: opening it (the expansion fallback, the loop's length, the
// sequencer's first step), freeing it, and the host's transport over it (play, stop, volume,
// rate, looping, position). Host thread only; without a stream each call does nothing and each
// query returns 0.

#include "platform/audio/bass.h"
#include "playback/SliceSequencer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace playback {

// The flags a sound is streamed with: a variable sound is looped by the sequencer, not by the
// engine.
DWORD StreamFlags(bool loop, bool variable);
// The compressed file the expansion writes `file` from: its name with the last three characters
// replaced by "mp3".
std::string ExpansionSource(const std::string& file);
// The seconds one pass of the loop lasts, from its length in samples (44100 a second) or, without
// one, in 1/300 s; 0 when neither is given (the stream's own length holds).
double LoopSeconds(double samples, double lengthUnits);

class SoundStream : public SliceSequencer {
public:
    DWORD m_channel = 0;                     // stream of the loaded sound
    BASS_CHANNELINFO ChannelInfo = {};       // current rate and flags, as the host asked
    BASS_CHANNELINFO LoadedChannelInfo = {}; // ChannelInfo as loaded

    // Writes `destination` from `source` (the expansion), when the engine cannot open it.
    using Expander = std::function<void(const std::string& source, const std::string& destination)>;

    // Frees the stream: once this returns its syncs are not running and will not run again.
    void FreeStream();
    // Opens `file`, expanded from its compressed form if the engine cannot open it as it is.
    // Only while no stream exists (the sequencer's handover). False, and no stream, when
    // neither opens.
    bool OpenStream(const std::string& file, DWORD flags, const Expander& expand);
    // The new stream's pass for the sequencer, before its first step: `seconds` of it, or the
    // whole stream for 0, and the stream's rate and format.
    void BeginPass(double seconds);
    // Takes the stream's rate and flags as loaded, after its first step.
    void KeepLoadedInfo();

    bool IsPlaying() const;
    // Plays from where it stands; `slide` fades in to `volume` from silence if it was not playing.
    void PlayStream(bool slide, short volume);
    // Fades out (`slide`, while playing) or pauses.
    void StopStream(bool slide);
    void SetStreamVolume(short volume);
    // The rate, as a factor of the loaded rate, under the key now sounding.
    void SetStreamRate(float rate);
    float StreamRate() const;
    void SetStreamLooping(bool looping);
    bool StreamLooping() const;
    // Positions in 1/600 s units, as the host's methods give them.
    int32_t StreamTime() const;
    void SetStreamTime(int32_t time);
    int32_t StreamEndTime() const;
    // The seconds one pass of the loop lasts as written; 0 with no stream.
    double PassSeconds() const;
    // The stream's position as a fraction of nSourceBytes, rounded to a float; 0 at the start,
    // with no stream or no scale.
    double PositionFraction() const;
    // The sequencer's heard step of this stream (SliceSequencer::HeardStepOf).
    std::optional<HeardStep> HeardRetimedStep(double factor) const;
};

} // namespace playback
