// The sound's stream: opened for the sequencer, and the host's transport over it.

#include "playback/SoundStream.h"

#include "beatmaps/Truncate.h"

#include <algorithm>

namespace playback {
namespace {
constexpr size_t kExtensionLength = 3;
constexpr double kSecondsPerSample = 1.0 / 44100;
constexpr double kSecondsPerLengthUnit = 1.0 / 300;
// These three values are engine codes, not levels: -1 leaves the rate or volume as it is, -101
// does so for the pan, whose own range includes -1, and -2 as a slide's volume fades out and then
// stops the channel.
constexpr int kKeep = -1;
constexpr int kKeepPan = -101;
constexpr int kSlideToStop = -2;
constexpr DWORD kFadeMs = 500;
constexpr double kTimeUnitsPerSecond = 600.0;
constexpr float kSecondsPerTimeUnit = 0.0016666667f;
} // namespace

DWORD StreamFlags(bool loop, bool variable) {
    return loop && !variable ? DWORD(BASS_SAMPLE_LOOP) : 0;
}

std::string ExpansionSource(const std::string& file) {
    // The dot stays, so "loop.wav" keeps five characters and becomes "loop.mp3"; a name shorter
    // than three characters gives just "mp3".
    const size_t keep = file.size() >= kExtensionLength ? file.size() - kExtensionLength : 0;
    return file.substr(0, keep) + "mp3";
}

double LoopSeconds(double samples, double lengthUnits) {
    // The sample count wins when both are given: 88200 samples make 2 s, as do 600 length units
    // without them.
    return samples != 0.0 ? samples * kSecondsPerSample : lengthUnits * kSecondsPerLengthUnit;
}

void SoundStream::FreeStream() {
    // The handle goes to both calls because each frees only its own kind of channel and merely
    // fails on the other.
    BASS_MusicFree(m_channel);
    BASS_StreamFree(m_channel);
    m_channel = 0;
}

bool SoundStream::OpenStream(const std::string& file, DWORD flags, const Expander& expand) {
    m_channel = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, flags);
    if (m_channel == 0) {
        // What the expander returns is not looked at; the second attempt to open `file` decides.
        expand(ExpansionSource(file), file);
        m_channel = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, flags);
    }
    return m_channel != 0;
}

void SoundStream::BeginPass(double seconds) {
    // Both lengths are asked of m_channel, so it must be open by now; 2 s of 16-bit stereo at
    // 44100 Hz come to 352800 bytes.
    SetStreamLength(int64_t(seconds != 0.0 ? BASS_ChannelSeconds2Bytes(m_channel, float(seconds))
                                           : BASS_StreamGetLength(m_channel)));
    BeginStream(m_channel);
}

void SoundStream::KeepLoadedInfo() {
    BASS_ChannelGetInfo(m_channel, &ChannelInfo);
    LoadedChannelInfo = ChannelInfo;
}

bool SoundStream::IsPlaying() const {
    // A paused, stopped or stalled channel counts as not playing.
    return BASS_ChannelIsActive(m_channel) == BASS_ACTIVE_PLAYING;
}

void SoundStream::PlayStream(bool slide, short volume) {
    if (m_channel == 0)
        return;
    // The volume drops to 0 before the slide so that the fade starts from silence. A channel
    // already playing keeps its level, and `volume` goes unused.
    if (slide && !IsPlaying()) {
        BASS_ChannelSetAttributes(m_channel, kKeep, 0, kKeepPan);
        BASS_ChannelSlideAttributes(m_channel, kKeep, volume, kKeepPan, kFadeMs);
    }
    BASS_ChannelPlay(m_channel, FALSE);
}

void SoundStream::StopStream(bool slide) {
    if (m_channel == 0)
        return;
    if (slide && IsPlaying())
        BASS_ChannelSlideAttributes(m_channel, kKeep, kSlideToStop, kKeepPan, kFadeMs);
    else
        BASS_ChannelPause(m_channel);
}

void SoundStream::SetStreamVolume(short volume) {
    if (m_channel != 0)
        BASS_ChannelSetAttributes(m_channel, kKeep, volume, kKeepPan);
}

void SoundStream::SetStreamRate(float rate) {
    if (m_channel == 0)
        return;
    // Scaling starts from the loaded rate, so repeated calls do not compound: 44100 at 1.5 gives
    // 66150 each time.
    const int64_t hz = beatmaps::Truncate<int64_t>(double(LoadedChannelInfo.freq) * double(rate));
    // ChannelInfo holds what was asked for, whatever the engine makes of it.
    ChannelInfo.freq = DWORD(hz);
    // The stored rate leaves the key out; only the channel is given the transposed one.
    nBaseRate.store(DWORD(hz));
    BASS_ChannelSetAttributes(m_channel, TransposedRate(hz), kKeep, kKeepPan);
}

float SoundStream::StreamRate() const {
    if (m_channel == 0)
        return 0.0f;
    // The rate was cut to whole hertz, so the factor can come back slightly smaller: 0.3333 of
    // 44100 is kept as 14698 and reads as about 0.33329.
    return float(double(ChannelInfo.freq) / double(LoadedChannelInfo.freq));
}

void SoundStream::SetStreamLooping(bool looping) {
    if (m_channel == 0)
        return;
    if (looping)
        ChannelInfo.flags |= BASS_SAMPLE_LOOP;
    else
        ChannelInfo.flags &= ~DWORD(BASS_SAMPLE_LOOP);
    // The whole flag word is sent, so the other flags must be carried along in ChannelInfo.
    BASS_ChannelSetFlags(m_channel, ChannelInfo.flags);
}

bool SoundStream::StreamLooping() const {
    return m_channel != 0 && (ChannelInfo.flags & BASS_SAMPLE_LOOP) != 0;
}

int32_t SoundStream::StreamTime() const {
    if (m_channel == 0)
        return 0;
    const float seconds = BASS_ChannelBytes2Seconds(m_channel, BASS_ChannelGetPosition(m_channel));
    return beatmaps::Truncate<int32_t>(double(seconds) * kTimeUnitsPerSecond);
}

void SoundStream::SetStreamTime(int32_t time) {
    if (m_channel == 0)
        return;
    // The step and its sync stay as they are: the sequencer takes over at the next sync.
    const float seconds = float(time) * kSecondsPerTimeUnit;
    BASS_ChannelSetPosition(m_channel, BASS_ChannelSeconds2Bytes(m_channel, seconds));
}

int32_t SoundStream::StreamEndTime() const {
    if (m_channel == 0)
        return 0;
    // The end is that of the pass, nLoopBytes, which may differ from the stream's own length.
    const float seconds = BASS_ChannelBytes2Seconds(m_channel, QWORD(nLoopBytes));
    return beatmaps::Truncate<int32_t>(double(seconds) * kTimeUnitsPerSecond);
}

double SoundStream::PassSeconds() const {
    // Clamping keeps a negative length from becoming a huge unsigned one.
    return double(BASS_ChannelBytes2Seconds(m_channel, QWORD(std::max<int64_t>(nLoopBytes, 0))));
}

double SoundStream::PositionFraction() const {
    // The engine reports failure as all bits set, which the signed cast turns into -1, so the test
    // below catches it.
    const int64_t pos = int64_t(BASS_ChannelGetPosition(m_channel));
    if (nSourceBytes <= 0 || pos <= 0)
        return 0.0;
    // Rounded once to a float like every position fraction, so that an unchanged position
    // compares equal with the last one drawn.
    return double(float(double(pos) / double(nSourceBytes)));
}

std::optional<SliceSequencer::HeardStep> SoundStream::HeardRetimedStep(double factor) const {
    return HeardStepOf(m_channel, ChannelInfo, factor);
}

} // namespace playback
