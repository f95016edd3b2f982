#pragma once

#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/IsolatedDataHome.h"

namespace testsupport {

// A test whose device 1 is the offline device, so sound is mixed only when the test renders
// it. The library is process-wide: every test leaves it closed.
class OfflineAudioTest : public IsolatedDataHome {
protected:
    void SetUp() override {
        IsolatedDataHome::SetUp();
        audio::SelectOutput(audio::OutputKind::Offline);
    }
    void TearDown() override {
        BASS_Free();
        audio::SelectOutput(audio::OutputKind::Default);
        IsolatedDataHome::TearDown();
    }
};

} // namespace testsupport
