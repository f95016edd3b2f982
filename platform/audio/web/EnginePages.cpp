// The release of played pages in the browser: nothing to release. No sound is mapped there
// (MemorySampleStorage.cpp), and the build has no threads to run a releaser beside the worklet.
#include "platform/audio/Engine.h"

namespace audio::detail {

void Engine::ReleasePlayedPages() {}

void Engine::StartPageRelease() {}

void Engine::StopPageRelease() {}

} // namespace audio::detail
