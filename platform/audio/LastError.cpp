#include "platform/audio/LastError.h"

namespace audio::detail {
namespace {

thread_local int tLastError = BASS_OK;

} // namespace

int LastError() {
    return tLastError;
}

// Mixing thread: no allocation, no I/O, no waiting.
void SetLastError(int code) {
    tLastError = code;
}

} // namespace audio::detail
