#pragma once

#include "platform/audio/bass.h"

namespace audio::detail {

// The code of the last failure on the calling thread (BASS_ErrorGetCode).
int LastError();
void SetLastError(int code);

// Every engine call ends through one of these, so the code always describes the last call.
template <typename T> T Fail(int code, T result) {
    SetLastError(code);
    return result;
}
template <typename T> T Ok(T result) {
    SetLastError(BASS_OK);
    return result;
}

} // namespace audio::detail
