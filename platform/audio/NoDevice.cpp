// The audio library as it behaves with no device and no engine: every call is refused.
#include "platform/audio/bass.h"

namespace {
// Refusals go through Fail, which records a code for the calling thread and returns 0; each entry
// point turns that 0 into the failure value of its own return type. BASS_ErrorGetCode reads the
// code back on the same thread, and nothing here resets it to BASS_OK.
thread_local int lastError = BASS_OK;
int Fail(int code) {
    lastError = code;
    return 0;
}
} // namespace

extern "C" {
// Succeeds without touching the thread's code, so an earlier refusal can still be read afterwards.
DWORD BASS_GetVersion(void) {
    return BASS_VERSION;
}
DWORD BASS_SetConfig(DWORD, DWORD) {
    return Fail(BASS_ERROR_INIT);
}
BOOL BASS_Init(int, DWORD, DWORD, void*, const void*) {
    return Fail(BASS_ERROR_DRIVER);
}
BOOL BASS_Free(void) {
    return Fail(BASS_ERROR_INIT);
}
int BASS_ErrorGetCode(void) {
    return lastError;
}
HSTREAM BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) {
    return Fail(BASS_ERROR_INIT);
}
BOOL BASS_StreamFree(HSTREAM) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_MusicFree(HMUSIC) {
    return Fail(BASS_ERROR_HANDLE);
}
QWORD BASS_StreamGetLength(HSTREAM) {
    // Fail adds 0, so the result stays QWORD(-1), all bits set; a plain 0 would pass for an empty
    // stream's length.
    return QWORD(-1) + Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelGetInfo(DWORD, BASS_CHANNELINFO*) {
    return Fail(BASS_ERROR_HANDLE);
}
float BASS_ChannelBytes2Seconds(DWORD, QWORD) {
    // 0.0f - 1.0f gives -1.0f, which no real time can equal.
    return float(Fail(BASS_ERROR_HANDLE)) - 1.0f;
}
QWORD BASS_ChannelSeconds2Bytes(DWORD, float) {
    return QWORD(-1) + Fail(BASS_ERROR_HANDLE);
}
QWORD BASS_ChannelGetPosition(DWORD) {
    return QWORD(-1) + Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelSetPosition(DWORD, QWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
HSYNC BASS_ChannelSetSync(DWORD, DWORD, QWORD, SYNCPROC*, DWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelRemoveSync(DWORD, HSYNC) {
    return Fail(BASS_ERROR_HANDLE);
}
// The 0 also reads as BASS_ACTIVE_STOPPED, so a loop waiting for playback to end finishes.
DWORD BASS_ChannelIsActive(DWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelPlay(DWORD, BOOL) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelPause(DWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelSetAttributes(DWORD, int, int, int) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelSlideAttributes(DWORD, int, int, int, DWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
BOOL BASS_ChannelSetFlags(DWORD, DWORD) {
    return Fail(BASS_ERROR_HANDLE);
}
DWORD BASS_ChannelGetData(DWORD, void*, DWORD) {
    return DWORD(-1) + Fail(BASS_ERROR_HANDLE);
}
}
