#include "platform/audio/win/AcmMp3.h"

#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

namespace audio::detail {
namespace {

constexpr size_t kId3HeaderBytes = 10;
constexpr unsigned char kId3FooterFlag = 0x10;
constexpr size_t kMaxFrameSearch = 1 << 20;
constexpr DWORD kInputBlock = 1 << 16;

// The header of one MPEG audio frame.
struct MpegFrame {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bitrate = 0;  // bits per second
    uint32_t bytes = 0;    // the whole frame
    uint32_t samples = 0;  // a channel's samples in one frame
    uint32_t sideInfo = 0; // bytes of side information after the header
};

// What an encoder's Xing or Info frame records for gapless playback: the samples it put before
// the sound (its delay) and after it (its padding).
struct Gapless {
    uint32_t delay = 0;
    uint32_t padding = 0;
};

// The decoder's own delay, which gapless players remove with the encoder's.
constexpr uint32_t kDecoderDelay = 529;

// Layer 3 only: the ACM codec decodes nothing else.
bool ReadFrameHeader(const uint8_t* p, MpegFrame& frame) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (p[1] >> 1) & 3;   // 1: layer 3
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static constexpr uint16_t kMpeg1Rates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                               112, 128, 160, 192, 224, 256, 320};
    static constexpr uint16_t kMpeg2Rates[] = {0,  8,  16, 24,  32,  40,  48, 56,
                                               64, 80, 96, 112, 128, 144, 160};
    static constexpr uint32_t kSampleRates[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    frame.bitrate = 1000u * (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[bitrateIndex];
    frame.rate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    frame.samples = mpeg1 ? 1152 : 576;
    frame.bytes = frame.samples / 8 * frame.bitrate / frame.rate + ((p[2] >> 1) & 1);
    frame.sideInfo = mpeg1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    return true;
}

// The first frame as an encoder's Xing or Info frame with its LAME extension: the delay and
// padding it gives, read past the fields its flags say are there. Nothing for a frame of sound.
std::optional<Gapless> ReadGapless(const uint8_t* frame, size_t available,
                                   const MpegFrame& header) {
    size_t at = 4 + header.sideInfo;
    if (header.bytes > available || at + 8 > header.bytes ||
        (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0))
        return std::nullopt;
    const uint8_t flags = frame[at + 7];
    at += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
          ((flags & 8) ? 4 : 0);
    // The extension: nine bytes of encoder name, then the fields; delay and padding are twelve
    // bits each, 21 bytes in.
    if (at + 24 > header.bytes)
        return std::nullopt;
    const uint8_t* field = frame + at + 21;
    return Gapless{uint32_t(field[0]) << 4 | field[1] >> 4,
                   uint32_t(field[1] & 0x0F) << 8 | field[2]};
}

// Where the first frame starts: after an ID3v2 tag, at a header the next one follows.
std::optional<size_t> FindFirstFrame(const std::vector<uint8_t>& bytes, MpegFrame& frame) {
    size_t at = 0;
    if (bytes.size() >= kId3HeaderBytes && std::memcmp(bytes.data(), "ID3", 3) == 0) {
        const size_t size = size_t(bytes[6] & 0x7F) << 21 | size_t(bytes[7] & 0x7F) << 14 |
                            size_t(bytes[8] & 0x7F) << 7 | size_t(bytes[9] & 0x7F);
        at = kId3HeaderBytes + size + ((bytes[5] & kId3FooterFlag) ? kId3HeaderBytes : 0);
    }
    for (const size_t end = std::min(bytes.size(), at + kMaxFrameSearch); at + 4 <= end; ++at) {
        if (!ReadFrameHeader(bytes.data() + at, frame))
            continue;
        MpegFrame next;
        const size_t following = at + frame.bytes;
        if (following + 4 > bytes.size() || ReadFrameHeader(bytes.data() + following, next))
            return at;
    }
    return std::nullopt;
}

// Runs the frames through one ACM stream; the PCM it gives, or an error code.
bool ConvertWithAcm(const uint8_t* frames, size_t count, const MpegFrame& first,
                    std::vector<int16_t>& pcm) {
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = WORD(first.channels);
    mp3.wfx.nSamplesPerSec = first.rate;
    mp3.wfx.nAvgBytesPerSec = first.bitrate / 8;
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.wBitsPerSample = 0;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    mp3.nBlockSize = WORD(first.bytes);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = 0;
    WAVEFORMATEX out{};
    out.wFormatTag = WAVE_FORMAT_PCM;
    out.nChannels = WORD(first.channels);
    out.nSamplesPerSec = first.rate;
    out.wBitsPerSample = 16;
    out.nBlockAlign = WORD(2 * first.channels);
    out.nAvgBytesPerSec = out.nSamplesPerSec * out.nBlockAlign;
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, &mp3.wfx, &out, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
        return false;
    DWORD outBytes = 0;
    if (acmStreamSize(stream, kInputBlock, &outBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        outBytes = kInputBlock * 32;
    std::vector<uint8_t> input(kInputBlock);
    std::vector<uint8_t> output(outBytes);
    bool result = true;
    size_t fed = 0;
    DWORD held = 0; // input the codec left over from the last block, at the buffer's start
    bool first_block = true;
    while (result) {
        const size_t take = std::min<size_t>(kInputBlock - held, count - fed);
        std::memcpy(input.data() + held, frames + fed, take);
        fed += take;
        const bool last = fed == count;
        ACMSTREAMHEADER header{};
        header.cbStruct = sizeof header;
        header.pbSrc = input.data();
        header.cbSrcLength = held + DWORD(take);
        header.pbDst = output.data();
        header.cbDstLength = DWORD(output.size());
        if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) {
            result = false;
            break;
        }
        const DWORD flags = (first_block ? ACM_STREAMCONVERTF_START : 0) |
                            (last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN);
        first_block = false;
        if (acmStreamConvert(stream, &header, flags) != MMSYSERR_NOERROR)
            result = false;
        const size_t produced = header.cbDstLengthUsed / sizeof(int16_t);
        const size_t at = pcm.size();
        pcm.resize(at + produced);
        std::memcpy(pcm.data() + at, output.data(), produced * sizeof(int16_t));
        held = header.cbSrcLength - header.cbSrcLengthUsed;
        std::memmove(input.data(), input.data() + header.cbSrcLengthUsed, held);
        acmStreamUnprepareHeader(stream, &header, 0);
        // The end: all given, and the codec takes no more of what it holds.
        if (last && (held == 0 || header.cbSrcLengthUsed == 0))
            break;
    }
    acmStreamClose(stream, 0);
    return result;
}

} // namespace

AcmResult DecodeMp3WithAcm(const std::vector<uint8_t>& bytes, AcmSound& sound) {
    MpegFrame first;
    const std::optional<size_t> start = FindFirstFrame(bytes, first);
    if (!start)
        return AcmResult::NotMpeg;
    sound.rate = first.rate;
    sound.channels = first.channels;
    if (!ConvertWithAcm(bytes.data() + *start, bytes.size() - *start, first, sound.samples))
        return AcmResult::Failed;
    // The codec knows no gapless playback: it gives the encoder's frame as one of silence and
    // keeps both delays and the padding. What a gapless decoder gives is cut out of it, so that
    // a beat map's positions mark the same sound on every platform.
    if (const auto gapless = ReadGapless(bytes.data() + *start, bytes.size() - *start, first)) {
        const size_t frames = sound.samples.size() / first.channels;
        const size_t begin = first.samples + gapless->delay + kDecoderDelay;
        const size_t sounded = (frames - std::min<size_t>(frames, first.samples));
        const size_t end =
            std::min(frames, first.samples + sounded - std::min<size_t>(sounded, gapless->padding) +
                                 kDecoderDelay);
        if (begin < end) {
            sound.samples.erase(sound.samples.begin() + ptrdiff_t(end * first.channels),
                                sound.samples.end());
            sound.samples.erase(sound.samples.begin(),
                                sound.samples.begin() + ptrdiff_t(begin * first.channels));
        }
    }
    return AcmResult::Decoded;
}

} // namespace audio::detail
