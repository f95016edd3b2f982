#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
namespace audio {
enum class OutputKind { Default, Offline, Capture };
// What device 1 of BASS_Init opens; call before BASS_Init (takes effect at the next BASS_Init).
// Capture renders like Offline and also writes every rendered frame to capturePath (16-bit WAV,
// the output rate, stereo), closed at BASS_Free.
void SelectOutput(OutputKind kind, const std::string& capturePath = {});
// Offline/Capture devices only: mixes the next `frames` frames (stereo interleaved int16 at the
// output rate) into out and returns the number of frames rendered (0 when no such device is open).
size_t RenderOutput(int16_t* out, size_t frames);
// The output rate of the open device (0 when none is open).
uint32_t OutputRate();
} // namespace audio
