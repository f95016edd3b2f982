// The C API and the host's output selection, over the one engine.
#include "platform/audio/Engine.h"
#include "platform/audio/LastError.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SoundSharing.h"
#include "platform/audio/bass.h"

using audio::detail::Engine;

extern "C" {

// Answers from a header constant without touching the engine, so it needs no earlier BASS_Init.
DWORD BASS_GetVersion(void) {
    return BASS_VERSION;
}
DWORD BASS_SetConfig(DWORD option, DWORD value) {
    return Engine::Instance().SetConfig(option, value);
}
// Only device and freq reach the engine; the unnamed flags and both pointers are dropped, whatever
// the caller passes.
BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*) {
    return Engine::Instance().Init(device, freq);
}
BOOL BASS_Free(void) {
    return Engine::Instance().Free();
}
int BASS_ErrorGetCode(void) {
    return audio::detail::LastError();
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    return Engine::Instance().StreamCreateFile(mem, file, offset, length, flags);
}
BOOL BASS_StreamFree(HSTREAM handle) {
    return Engine::Instance().StreamFree(handle);
}
BOOL BASS_MusicFree(HMUSIC handle) {
    return Engine::Instance().MusicFree(handle);
}
QWORD BASS_StreamGetLength(HSTREAM handle) {
    return Engine::Instance().StreamGetLength(handle);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    return Engine::Instance().ChannelGetInfo(handle, info);
}
// A float carries 24 significant bits, so late positions are coarse: between 512 and 1024 seconds
// neighbouring values lie about 61 microseconds apart, some 2.7 frames at 44100 Hz. A byte
// position sent through seconds and back may therefore land on another frame.
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    return Engine::Instance().ChannelBytes2Seconds(handle, pos);
}
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float seconds) {
    return Engine::Instance().ChannelSeconds2Bytes(handle, seconds);
}
QWORD BASS_ChannelGetPosition(DWORD handle) {
    return Engine::Instance().ChannelGetPosition(handle);
}
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) {
    return Engine::Instance().ChannelSetPosition(handle, pos);
}
// Channel::FireDue calls proc with the engine lock held, on the thread that mixes or reads. The
// callback may call back into this API, but a slow one holds up the sound. A channel takes at most
// 128 syncs.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, DWORD user) {
    return Engine::Instance().ChannelSetSync(handle, type, param, proc, user);
}
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    return Engine::Instance().ChannelRemoveSync(handle, sync);
}
DWORD BASS_ChannelIsActive(DWORD handle) {
    return Engine::Instance().ChannelIsActive(handle);
}
// Channel::Play rewinds to frame 0 when restart is set or the sound had ended; otherwise a paused
// channel goes on from where it stood.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    return Engine::Instance().ChannelPlay(handle, restart);
}
BOOL BASS_ChannelPause(DWORD handle) {
    return Engine::Instance().ChannelPause(handle);
}
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
    return Engine::Instance().ChannelSetAttributes(handle, freq, volume, pan);
}
BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time) {
    return Engine::Instance().ChannelSlideAttributes(handle, freq, volume, pan, time);
}
BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags) {
    return Engine::Instance().ChannelSetFlags(handle, flags);
}
// Channel::Read copies 16-bit samples in the sound's own channel layout, without resampling,
// volume or pan, and fires due syncs on the calling thread.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    return Engine::Instance().ChannelGetData(handle, buffer, length);
}
BOOL BASS_ChannelJump(DWORD handle, QWORD pos, const BASS_JOIN* join) {
    return Engine::Instance().ChannelJump(handle, pos, join);
}
BOOL BASS_ChannelGetJoinPosition(DWORD handle, BASS_JOINPOS* info) {
    return Engine::Instance().ChannelGetJoinPosition(handle, info);
}

} // extern "C"

namespace audio {

// From here the functions have C++ linkage, as they use C++ types, but they act on the same engine
// instance as the C API.
void SelectOutput(OutputKind kind, const std::string& capturePath) {
    Engine::Instance().SelectOutput(kind, capturePath);
}
size_t RenderOutput(int16_t* out, size_t frames) {
    return Engine::Instance().RenderOutput(out, frames);
}
uint32_t OutputRate() {
    return Engine::Instance().OutputRate();
}
bool HandOverDecodedSound(HSTREAM stream, const char* wavPath, bool minimumRaised) {
    return Engine::Instance().HandOverDecodedSound(stream, wavPath, minimumRaised);
}

} // namespace audio
